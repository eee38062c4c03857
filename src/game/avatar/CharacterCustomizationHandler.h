#pragma once
// Dresses a suit rig from the avatar string: which body (male, female or the
// local player's first-person arms), the visor, suit, gloves, belt and shoes
// colours and the chest logo, and which item models of that body the
// inventory shows. It sits on every player object, on the seated stand-ins
// of car seats and on the menu character.
#include <string>
#include <vector>

#include "game/core/AvatarDresser.h"
#include "game/world/Items.h"
#include "platform/anim/Animator.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Component.h"
#include "platform/render/Mesh.h"
#include "platform/render/SkinnedMeshRenderer.h"

namespace game {

class RandomSoundPlayer2000;

class CharacterCustomizationHandler : public plat::Component, public AvatarDresser {
public:
    // Scene values: the three rigs and their parts.
    plat::Ref<plat::Animator> myAnimatorM, myAnimatorF, myAnimatorFirstPerson;
    plat::Ref<plat::MeshRenderer> visor, visorF;  // the visor colour goes on the second material
    plat::Ref<plat::SkinnedMeshRenderer> suit, suitHead, gloves, belt, shoes;
    plat::Ref<plat::SkinnedMeshRenderer> suitF, suitHeadF, glovesF, beltF, shoesF;
    plat::Ref<plat::MeshRenderer> logo, logoF;  // the chest decals
    plat::Ref<plat::GameObject> head, headF;
    plat::Ref<plat::SkinnedMeshRenderer> suitFirstPerson, glovesFirstPerson;
    std::vector<std::shared_ptr<plat::Material>> logos;  // by name; the first is the fallback
    std::vector<plat::AssetRef<plat::AudioClip>> femaleOofSounds;
    plat::Ref<RandomSoundPlayer2000> hitEffect;
    // Item models in the hand ("Visual") and at the hip ("Pocket"), per body.
    plat::Ref<plat::GameObject> knifeVisual, knifePocket, flashlightVisual, flashlightPocket, almondWaterVisual,
        almondWaterPocket, greasyMarshmallowsVisual, squirtGunVisual, wallMaskVisual;
    plat::Ref<plat::GameObject> knifeVisualF, knifePocketF, flashlightVisualF, flashlightPocketF, almondWaterVisualF,
        almondWaterPocketF, greasyMarshmallowsVisualF, squirtGunVisualF, wallMaskVisualF;
    plat::Ref<plat::GameObject> knifeVisualFirstPerson, flashlightVisualFirstPerson, almondWaterVisualFirstPerson,
        greasyMarshmallowsVisualFirstPerson, squirtGunVisualFirstPerson, wallMaskVisualFirstPerson;

    // Run-time.
    plat::Ref<plat::Animator> myAnimator;  // the rig in use
    std::string visorColor, suitColor, glovesColor, beltColor, shoesColor, logoName;
    bool firstPerson = false;

    void ApplyCustomization(std::string customization) override;
    void SetFirstPerson() override;
    static plat::Color ColorFromName(const std::string& name);
    std::shared_ptr<plat::Material> MaterialFromName(const std::string& name) const;

    // The menu customization panel's buttons.
    void SetVisorColor(std::string name);
    void SetSuitColor(std::string name);
    void SetGlovesColor(std::string name);
    void SetBeltColor(std::string name);
    void SetShoesColor(std::string name);
    void SetLogo(std::string name);

    // Animation events: an animator bool of the rig in use, and for the knife
    // and the flashlight the hand and pocket models.
    void ShowItem(std::string item);
    void HideItem(std::string item);
    void ShowItemTypeShit(Items item);
    void HideItemTypeShit(Items item);
    // Whether any of the kind's hand models (male, female, first person) shows.
    bool AnyModelShown(Items item) const;

    void OnStart() override;

    static void Describe(auto& t) {
        using H = CharacterCustomizationHandler;
        t.Field("myAnimatorM", &H::myAnimatorM).Field("myAnimatorF", &H::myAnimatorF);
        t.Field("myAnimatorFirstPerson", &H::myAnimatorFirstPerson);
        t.Field("visor", &H::visor).Field("visorF", &H::visorF);
        t.Field("suit", &H::suit).Field("suitHead", &H::suitHead).Field("gloves", &H::gloves);
        t.Field("belt", &H::belt).Field("shoes", &H::shoes);
        t.Field("suitF", &H::suitF).Field("suitHeadF", &H::suitHeadF).Field("glovesF", &H::glovesF);
        t.Field("beltF", &H::beltF).Field("shoesF", &H::shoesF);
        t.Field("logo", &H::logo).Field("logoF", &H::logoF).Field("head", &H::head).Field("headF", &H::headF);
        t.Field("suitFirstPerson", &H::suitFirstPerson).Field("glovesFirstPerson", &H::glovesFirstPerson);
        t.Field("logos", &H::logos).Field("femaleOofSounds", &H::femaleOofSounds).Field("hitEffect", &H::hitEffect);
        t.Field("knifeVisual", &H::knifeVisual).Field("knifePocket", &H::knifePocket);
        t.Field("flashlightVisual", &H::flashlightVisual).Field("flashlightPocket", &H::flashlightPocket);
        t.Field("almondWaterVisual", &H::almondWaterVisual).Field("almondWaterPocket", &H::almondWaterPocket);
        t.Field("greasyMarshmallowsVisual", &H::greasyMarshmallowsVisual);
        t.Field("squirtGunVisual", &H::squirtGunVisual).Field("wallMaskVisual", &H::wallMaskVisual);
        t.Field("knifeVisualF", &H::knifeVisualF).Field("knifePocketF", &H::knifePocketF);
        t.Field("flashlightVisualF", &H::flashlightVisualF).Field("flashlightPocketF", &H::flashlightPocketF);
        t.Field("almondWaterVisualF", &H::almondWaterVisualF).Field("almondWaterPocketF", &H::almondWaterPocketF);
        t.Field("greasyMarshmallowsVisualF", &H::greasyMarshmallowsVisualF);
        t.Field("squirtGunVisualF", &H::squirtGunVisualF).Field("wallMaskVisualF", &H::wallMaskVisualF);
        t.Field("knifeVisualFirstPerson", &H::knifeVisualFirstPerson);
        t.Field("flashlightVisualFirstPerson", &H::flashlightVisualFirstPerson);
        t.Field("almondWaterVisualFirstPerson", &H::almondWaterVisualFirstPerson);
        t.Field("greasyMarshmallowsVisualFirstPerson", &H::greasyMarshmallowsVisualFirstPerson);
        t.Field("squirtGunVisualFirstPerson", &H::squirtGunVisualFirstPerson);
        t.Field("wallMaskVisualFirstPerson", &H::wallMaskVisualFirstPerson);
        t.Method("ApplyCustomization", &H::ApplyCustomization);
        t.Method("SetVisorColor", &H::SetVisorColor).Method("SetSuitColor", &H::SetSuitColor);
        t.Method("SetGlovesColor", &H::SetGlovesColor).Method("SetBeltColor", &H::SetBeltColor);
        t.Method("SetShoesColor", &H::SetShoesColor).Method("SetLogo", &H::SetLogo);
        t.Method("ShowItem", &H::ShowItem).Method("HideItem", &H::HideItem);
    }

private:
    struct BodyModels {
        plat::GameObject *visual = nullptr, *pocket = nullptr, *firstPerson = nullptr;
    };
    plat::Routine Starting();
    bool FemaleModelsInUse() const;
    BodyModels ModelsOf(Items item) const;
    void WireInventory(bool female);
    void WireFirstPerson();
    void PaintBody(bool female);
    void MarkFemale();
};

}  // namespace game
