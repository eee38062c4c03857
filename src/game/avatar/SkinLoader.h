#pragma once
// The character preview of an avatar model link. It shows the built-in
// default character for the default avatar model link and a loading
// character with a loading bar for any other link (the game builds no model
// from a link, so such a load waits until the preview is hidden); it
// straightens and places the preview and puts the knife or flashlight into
// its hand. The shop checks a link before it hands it over.
#include <string>
#include <vector>

#include "game/core/RandomSoundPlayer2000.h"
#include "platform/anim/Animator.h"
#include "platform/audio/AudioClip.h"
#include "platform/core/Assets.h"
#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/Ref.h"
#include "platform/core/Routine.h"
#include "platform/core/Transform.h"
#include "platform/math/Quaternion.h"
#include "platform/math/Vector.h"
#include "platform/ui/Image.h"

namespace game {

class SkinLoader : public plat::Component {
public:
    // Scene values.
    plat::Ref<plat::GameObject> loadingCharacter, defaultCharacter;
    plat::Ref<plat::ui::Image> loadingBar;  // the object three parents above it is the loading panel
    plat::Ref<plat::GameObject> overHeadUI;
    plat::AssetRef<plat::AnimatorController> playerAnimatorController, menuMale;
    plat::Ref<RandomSoundPlayer2000> hitEffect;
    std::vector<plat::AssetRef<plat::AudioClip>> femaleOofSounds;
    std::string avatarUrl;  // the default avatar model link when empty at start
    bool firstPerson = false;
    plat::Ref<plat::Transform> itemsParent, knife, flashlight;
    plat::Vector3 knifePosInHand, flashlightPosInHand;
    plat::Quaternion knifeRotInHand = plat::Quaternion::Identity(), flashlightRotInHand = plat::Quaternion::Identity();

    // Run time.
    plat::Ref<plat::Animator> myAnimator;
    std::string downloading = "no";
    bool straightMeUp = false;
    plat::Ref<plat::Transform> spawnedAvatar;
    plat::Vector3 showPos, hidePos;
    plat::Ref<plat::GameObject> menuCamera;
    bool menu = false;
    bool settingNewAvatar = false;
    bool avatarShowcaseAvatar = false;
    bool doneDownloading = false;
    bool hidden = false;

    void OnCreate() override;
    void OnEnable() override;
    void OnUpdate() override;

    void LoadMyFuckingAvatar();
    void ShowAvatar(bool avatarShowcase);
    void HideAvatar();
    void ShowItem(std::string item);
    void DontShowItem(std::string item);

    // The loading panel (three parents above the bar) is showing.
    bool Loading() const;

    static void Describe(auto& t) {
        using S = SkinLoader;
        t.Field("loadingCharacter", &S::loadingCharacter).Field("defaultCharacter", &S::defaultCharacter);
        t.Field("loadingBar", &S::loadingBar).Field("overHeadUI", &S::overHeadUI);
        t.Field("playerAnimatorController", &S::playerAnimatorController).Field("menuMale", &S::menuMale);
        t.Field("hitEffect", &S::hitEffect).Field("femaleOofSounds", &S::femaleOofSounds);
        t.Field("avatarUrl", &S::avatarUrl).Field("firstPerson", &S::firstPerson);
        t.Field("itemsParent", &S::itemsParent).Field("knife", &S::knife).Field("flashlight", &S::flashlight);
        t.Field("knifePosInHand", &S::knifePosInHand).Field("knifeRotInHand", &S::knifeRotInHand);
        t.Field("flashlightPosInHand", &S::flashlightPosInHand)
            .Field("flashlightRotInHand", &S::flashlightRotInHand);
        t.Method("LoadMyFuckingAvatar", &S::LoadMyFuckingAvatar);
        t.Method("ShowAvatar", &S::ShowAvatar).Method("HideAvatar", &S::HideAvatar);
        t.Method("ShowItem", &S::ShowItem).Method("DontShowItem", &S::DontShowItem);
    }

private:
    void FinishModel(plat::GameObject& model);
    void FinishOnPlayer(plat::GameObject& model);
    void PlaceFirstPerson(plat::GameObject& model);
    bool ShowChildrenOfLink();
    void ShowLoadingPanel(bool on);
    void ShowLoadingCharacter();
    plat::Routine DelayedPlaceholder();
    plat::Routine VehicleBounce();
    void Straighten();
    bool AtShowPos() const;
};

}  // namespace game
