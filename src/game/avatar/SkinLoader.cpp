/*
 * Switches the character on a preview or player object between the built-in model and a loading
 * placeholder, depending on avatarUrl. ShowAvatar starts a load through LoadMyFuckingAvatar, which
 * either passes the default character to FinishModel or shows the placeholder and notes the link
 * in downloading until HideAvatar cancels it. FinishModel then branches on menu: the menu keeps
 * the model as spawnedAvatar, while elsewhere the parent's Player and Inventory receive its
 * animator. The flags hidden and doneDownloading steer all of this, so ShowAvatar clears both
 * before it loads.
 */
#include "game/avatar/SkinLoader.h"

#include <algorithm>

#include "game/account/BackendSettings.h"
#include "game/avatar/MenuSkin.h"
#include "game/core/AccountInfo.h"
#include "game/core/Player.h"
#include "game/core/UIStuff.h"
#include "game/core/UIStuffSetter.h"
#include "game/world/Inventory.h"
#include "platform/core/Log.h"
#include "platform/core/SceneGraph.h"
#include "platform/core/Time.h"

namespace game {

namespace {

constexpr std::string_view kHandBone = "Armature/Hips/Spine/Spine1/Spine2/RightShoulder/RightArm/RightForeArm/RightHand";
constexpr int kPreviewLayer = 6;

// Gives an empty string while the backend settings hold no values, so callers need no null test of
// their own.
std::string DefaultAvatarLink() {
    const auto& settings = BackendSettings::Get();
    return settings.values ? settings.values->defaultAvatarLink : std::string();
}

std::string SlotZero() {
    const auto& slots = AccountInfo::Get().equipped_skins;
    return slots.empty() ? std::string() : slots.front();
}

plat::Animator* AnimatorOf(const plat::Ref<plat::GameObject>& object) {
    plat::GameObject* o = object.Get();
    return o ? o->GetComponent<plat::Animator>() : nullptr;
}

// The object `levels` parents above `t`, or null.
plat::GameObject* Above(plat::Transform* t, int levels) {
    for (int i = 0; i < levels && t; ++i) t = t->Parent();
    return t ? t->gameObject : nullptr;
}

}  // namespace

void SkinLoader::OnCreate() {
    if (avatarUrl.empty()) avatarUrl = DefaultAvatarLink();
}

// Both positions are set before the scene test because AtShowPos and HideAvatar compare against
// them in whatever scene the loader runs. The put-away place is 5 units above the shown one.
void SkinLoader::OnEnable() {
    showPos = {0, 0, 0};
    hidePos = {0, 5, 0};
    menuCamera = FindWithTag("MainCamera");
    if (ActiveScene().name != "Menu") return;
    // The menu opens with the preview put away.
    hidden = true;
    GetTransform().SetLocalPosition(hidePos);
    if (plat::Animator* animator = myAnimator.Get()) animator->SetEnabled(false);
}

// Compares squared lengths, so 1e-10 means within 0.00001 units of the shown place; an exact float
// comparison could miss after a move.
bool SkinLoader::AtShowPos() const { return (GetTransform().LocalPosition() - showPos).SqrMagnitude() < 1e-10f; }

bool SkinLoader::Loading() const {
    plat::GameObject* panel = loadingBar ? Above(&loadingBar->GetTransform(), 3) : nullptr;
    return panel && panel->ActiveSelf();
}

void SkinLoader::ShowLoadingPanel(bool on) {
    if (plat::GameObject* panel = loadingBar ? Above(&loadingBar->GetTransform(), 3) : nullptr) panel->SetActive(on);
}

void SkinLoader::ShowLoadingCharacter() {
    SetActive(loadingCharacter, true);
    if (plat::Animator* animator = AnimatorOf(loadingCharacter)) {
        animator->applyRootMotion = false;
        myAnimator = animator;
    }
}

// Children named after the model file stay (and count as shown); any other
// model child goes.
bool SkinLoader::ShowChildrenOfLink() {
    // For "models/abc.glb" the file is "abc.glb", and a child called "abc" matches because its
    // name occurs in it. In a link without "/" rfind gives npos, which plus 1 wraps to 0, so the
    // whole link is searched.
    const std::string_view file = std::string_view(avatarUrl).substr(avatarUrl.rfind('/') + 1);
    bool shown = false;
    // A copy of the child list, so destroying children cannot disturb the loop.
    const std::vector<plat::Transform*> children = GetTransform().Children();
    for (plat::Transform* child : children) {
        const std::string& name = child->gameObject->Name();
        const bool named = file.find(name) != std::string_view::npos;
        // These three names belong to the fixed scene objects, which must survive a change of
        // link.
        if (!named && name != "Canvas" && name != "Loading Character" && name != "Default") {
            Destroy(child->gameObject);
        } else if (named) {
            child->gameObject->SetActive(true);
            shown = true;
        }
    }
    return shown;
}

void SkinLoader::LoadMyFuckingAvatar() {
    menu = ActiveScene().name == "Menu";
    bool alreadyShown = false;
    if (menu) {
        alreadyShown = ShowChildrenOfLink();
        if (!avatarShowcaseAvatar) {
            if (SlotZero().empty()) {
                UIStuff::ShowError("Failed Loading Avatar",
                                   "Something went wrong while loading your character. Please check the URL and try again.");
                return;
            }
            // While a new avatar is being tried, avatarUrl already holds the link under trial and
            // must not be replaced by the one in the account's first slot.
            if (!settingNewAvatar) avatarUrl = SlotZero();
        }
    }
    if (avatarUrl == DefaultAvatarLink()) {
        if (plat::GameObject* model = defaultCharacter.Get()) {
            model->SetActive(true);
            FinishModel(*model);
        }
        return;
    }
    SetActive(defaultCharacter, false);
    // Reached only for links other than the default. doneDownloading stays set after a finish or a
    // hide, so a repeated call starts nothing until ShowAvatar clears it.
    if (doneDownloading || alreadyShown) return;
    if (menu) {
        ShowLoadingPanel(true);
        ShowLoadingCharacter();
    } else {
        StartRoutine(DelayedPlaceholder());
    }
    if (hidden) {
        GetLog().Error(
            "The user didn't wait enough for the avatar to be loaded and then be removed gracefully, so I forcefully "
            "removed it since the user is not in the correct menu anymore.");
    } else {
        downloading = avatarUrl;
    }
}

// Outside the menu the placeholder is held back for a second. doneDownloading is read again after
// the wait, because a load that finished or was cancelled meanwhile must not bring up the panel.
plat::Routine SkinLoader::DelayedPlaceholder() {
    SetActive(loadingCharacter, false);
    co_await plat::WaitSeconds{1.0f};
    if (doneDownloading) co_return;
    ShowLoadingPanel(true);
    ShowLoadingCharacter();
}

void SkinLoader::FinishModel(plat::GameObject& model) {
    // Makes finishing happen once per load: the flag is set below, and ShowAvatar clears it for
    // the next one.
    if (doneDownloading) return;
    ShowLoadingPanel(false);
    plat::Animator* animator = model.GetComponent<plat::Animator>();
    // Stored before the branch on menu, since FinishOnPlayer reads the animator from myAnimator
    // rather than from the model.
    myAnimator = animator;
    if (animator) animator->applyRootMotion = false;
    downloading = "no";
    doneDownloading = true;
    model.transform.SetParent(&GetTransform(), false);
    model.SetLayer(kPreviewLayer);
    if (menu) {
        if (&model != defaultCharacter.Get()) {
            UIStuff::ShowError("Wrong Type of Avatar!", "Type of the avatar you chose is half body. Only full-body "
                                                        "avatars can be used in non-VR games!");
            return;
        }
        if (animator) {
            animator->applyRootMotion = true;
            if (menuMale) animator->SetController(menuMale);
        }
        spawnedAvatar = &model.transform;
        // A link under trial is reported to the shop, unless this is the showcase, and the trial
        // ends. Otherwise a model that finishes while the preview is put away has its animator
        // switched off; ShowAvatar switches it on again.
        if (settingNewAvatar) {
            if (!avatarShowcaseAvatar)
                if (MenuSkin* shop = gameObject->GetComponentInParent<MenuSkin>(true)) shop->AvatarValid();
            settingNewAvatar = false;
        } else if (!AtShowPos() && animator) {
            animator->SetEnabled(false);
        }
    } else {
        FinishOnPlayer(model);
    }
    if (plat::GameObject* placeholder = loadingCharacter.Get()) {
        placeholder->SetActive(false);
        placeholder->transform.SetParent(&GetTransform(), false);
        // HideAvatar looks at children 1 and 2 to find the model, so the placeholder's place among
        // the children matters.
        placeholder->transform.SetSiblingIndex(2);
    }
    if (firstPerson) PlaceFirstPerson(model);
}

// A loader on a player object hands the finished model to the player and
// its inventory.
void SkinLoader::FinishOnPlayer(plat::GameObject& model) {
    plat::Animator* animator = myAnimator.Get();
    if (animator && &model != defaultCharacter.Get()) {
        animator->SetBool("female", true);
        if (RandomSoundPlayer2000* hits = hitEffect.Get()) hits->sounds = femaleOofSounds;
    }
    // The controller is swapped before the animator is handed to the inventory and the player, so
    // both get it ready for play.
    if (animator && playerAnimatorController) animator->SetController(playerAnimatorController);
    plat::Transform* parent = GetTransform().Parent();
    if (!parent) return;
    if (Inventory* inventory = parent->gameObject->GetComponent<Inventory>()) inventory->playerSkin = myAnimator;
    Player* player = parent->gameObject->GetComponent<Player>();
    if (!player) return;
    player->myAnimator = myAnimator;
    if (player->gameStarted.Get()) player->RPC_SkipStandingAnimation();
    if (!player->inAVehicle.Get().empty()) StartRoutine(VehicleBounce());
}

// A seated player is put on foot and back so the new model takes the seat.
plat::Routine SkinLoader::VehicleBounce() {
    plat::Transform* parent = GetTransform().Parent();
    Player* player = parent ? parent->gameObject->GetComponent<Player>() : nullptr;
    if (!player) co_return;
    // The player may be gone after the two-second wait, so the routine keeps a Ref and tests it
    // again instead of holding the raw pointer. The seat is copied first because the next step
    // empties it.
    plat::Ref<Player> ref = player;
    const std::string seat = player->inAVehicle.Get();
    player->inAVehicle.Set("");
    co_await plat::WaitSeconds{2.0f};
    if (Player* p = ref.Get()) p->inAVehicle.Set(seat);
}

void SkinLoader::PlaceFirstPerson(plat::GameObject& model) {
    model.transform.SetLocalPosition({0, 0.2f, 0});
    if (plat::Transform* armature = model.transform.Find("Armature")) {
        // Shrinks the whole skeleton from its first bone, then enlarges the bone three levels
        // further down by the inverse: 0.0001 * 10000 = 1. What hangs below that bone keeps its
        // size while the rest all but vanishes, and the bone's first child is scaled to zero to
        // hide it too.
        if (plat::Transform* first = armature->GetChild(0)) first->SetLocalScale(plat::Vector3::One() * 0.0001f);
        plat::Transform* deep = armature;
        for (int i = 0; i < 4 && deep; ++i) deep = deep->GetChild(0);
        if (deep) {
            deep->SetLocalScale(plat::Vector3::One() * 10000.0f);
            if (plat::Transform* tip = deep->GetChild(0)) tip->SetLocalScale(plat::Vector3::Zero());
        }
    }
    plat::Transform* parent = GetTransform().Parent();
    // With a camera found, the model follows the view and the placement set at the top is
    // replaced; without one that first placement stands.
    if (plat::Transform* camera = parent ? parent->Find("Camera Root/Look Root/Player Camera") : nullptr) {
        model.transform.SetParent(camera, false);
        model.transform.SetLocalPosition({0, -0.5f, 0.42f});
        model.transform.SetLocalEulerAngles({-40, 0, 0});
        model.transform.SetLocalScale(plat::Vector3::One() * 0.45f);
    }
    SetActive(overHeadUI, false);
}

// The flags are reset before the load because LoadMyFuckingAvatar and FinishModel both stop early
// on doneDownloading, and the load treats hidden as a cancelled wait. The showcase skips loading
// and only brings forward what is already there. The animator is started last, as the load may
// have replaced myAnimator.
void SkinLoader::ShowAvatar(bool avatarShowcase) {
    hidden = false;
    avatarShowcaseAvatar = avatarShowcase;
    if (!avatarShowcase) {
        settingNewAvatar = false;
        doneDownloading = false;
        avatarUrl = SlotZero();
        LoadMyFuckingAvatar();
    }
    GetTransform().SetLocalPosition(showPos);
    if (plat::Animator* animator = myAnimator.Get()) {
        animator->SetEnabled(true);
        animator->Play("Special", 0, 0);
    }
    if (plat::GameObject* camera = menuCamera.Get()) camera->transform.SetEulerAngles({0, 0, 0});
}

void SkinLoader::HideAvatar() {
    // "no" stands for no load in progress; any other value is the link being waited for. Setting
    // doneDownloading also ends a DelayedPlaceholder that is still waiting.
    if (downloading != "no") {
        // The wait is over: the loading bar and the placeholder go with it.
        UIStuff::ShowNotification("Avatar download is canceled");
        doneDownloading = true;
        downloading = "no";
        ShowLoadingPanel(false);
        SetActive(loadingCharacter, false);
    }
    hidden = true;
    // A preview that is already away needs only the cancelling above, so the interface fade is not
    // triggered a second time.
    if (!AtShowPos()) return;
    doneDownloading = true;
    GetTransform().SetLocalPosition(hidePos);
    if (plat::Animator* animator = myAnimator.Get()) animator->SetEnabled(false);
    if (UIStuffSetter* setter = UIStuff::Get().code.Get()) setter->fadeIn = true;
    plat::Transform& t = GetTransform();
    if (t.ChildCount() < 3) return;
    // Child 1 is taken as the model unless the placeholder sits there, in which case it is child
    // 2. With children Canvas, Loading Character, Default, the last one is hidden.
    plat::Transform* one = t.GetChild(1);
    plat::Transform* hide = one->gameObject->Name() == "Loading Character" ? t.GetChild(2) : one;
    hide->gameObject->SetActive(false);
}

void SkinLoader::ShowItem(std::string item) {
    plat::Animator* animator = myAnimator.Get();
    if (!animator) return;
    // The animator flag is set for any item name, but only "Knife" and "Flashlight" have a model
    // to move into the hand. If the bone path is not found, the pose still changes and the model
    // stays where it was.
    animator->SetBool(item, true);
    plat::Transform* hand = animator->gameObject->transform.Find(kHandBone);
    plat::Transform* model = item == "Knife" ? knife.Get() : item == "Flashlight" ? flashlight.Get() : nullptr;
    if (!hand || !model) return;
    model->SetParent(hand, false);
    model->SetLocalPosition(item == "Knife" ? knifePosInHand : flashlightPosInHand);
    model->SetLocalRotation(item == "Knife" ? knifeRotInHand : flashlightRotInHand);
}

void SkinLoader::DontShowItem(std::string item) {
    if (plat::Animator* animator = myAnimator.Get()) animator->SetBool(item, false);
    // Undoes ShowItem: the model returns under itemsParent at a fixed rest pose, which differs for
    // the two items.
    plat::Transform* rest = itemsParent.Get();
    plat::Transform* model = item == "Knife" ? knife.Get() : item == "Flashlight" ? flashlight.Get() : nullptr;
    if (!rest || !model) return;
    model->SetParent(rest, false);
    model->SetLocalPosition(item == "Knife" ? plat::Vector3{0, 0, 0} : plat::Vector3{-0.25f, 0, 0});
    model->SetLocalEulerAngles(item == "Knife" ? plat::Vector3{0, 90, -90} : plat::Vector3{0, 0, 0});
}

void SkinLoader::OnUpdate() { Straighten(); }

// After a random idle the preview turns back to face the camera and walks
// back to the middle. Without a finished model there is nothing to turn.
void SkinLoader::Straighten() {
    plat::Transform* avatar = spawnedAvatar.Get();
    if (!straightMeUp || !avatar) return;
    plat::Transform& t = GetTransform();
    if (t.ChildCount() > 4) {
        const std::vector<plat::Transform*> children = t.Children();
        for (plat::Transform* child : children) {
            plat::Animator* animator = child->gameObject->GetComponent<plat::Animator>();
            if (child->gameObject->Name().find("Avatar") != std::string::npos && animator != myAnimator.Get())
                Destroy(child->gameObject);
        }
    }
    const float dt = GetTime().DeltaTime();
    const float turn = avatar->EulerAngles().Magnitude();
    // Euler angles of (0, 180, 0) have length 180, so a length within one degree of that counts as
    // facing the camera. The turn comes first, the walk back at 4 units a second follows, and
    // straightMeUp is cleared within 0.2 units of the middle.
    if (turn >= 179 && turn <= 181) {
        if (avatar->LocalPosition().Magnitude() <= 0.2f)
            straightMeUp = false;
        else
            avatar->SetLocalPosition(plat::MoveTowards(avatar->LocalPosition(), plat::Vector3::Zero(), 4 * dt));
    } else {
        avatar->SetRotation(plat::Lerp(avatar->Rotation(), plat::Quaternion::Euler(0, 180, 0), 4 * dt));
    }
}

}  // namespace game
