/*
 * Dresses a character from an avatar string and switches between its male, female and first-person
 * rigs and the item models that go with them. ApplyCustomization parses the string, picks and
 * wires the rig, then paints either the body or the arms, depending on the flag that
 * SetFirstPerson sets. The panel's setters repaint single parts on both bodies. myAnimator ties it
 * together: the wiring hands it to the other components, and the item methods use it to tell which
 * body's models to swap.
 */
#include "game/avatar/CharacterCustomizationHandler.h"

#include "game/avatar/AvatarString.h"
#include "game/core/AccountInfo.h"
#include "game/core/ControllerKCC.h"
#include "game/core/Player.h"
#include "game/core/RandomSoundPlayer2000.h"
#include "game/core/UIStuff.h"
#include "game/world/Inventory.h"
#include "platform/core/GameObject.h"
#include "platform/core/SceneGraph.h"
#include "platform/core/Transform.h"

namespace game {

namespace {

// Paints one material slot of a renderer with this renderer's own copy, so
// no other player's suit sharing the asset changes.
void Paint(plat::Renderer* renderer, size_t slot, plat::Color colour) {
    if (!renderer) return;
    // A slot the renderer does not have, or an empty one, is passed over without painting.
    const auto& materials = renderer->Materials();
    if (slot < materials.size() && materials[slot]) materials[slot]->SetColor("_BaseColor", colour);
}

// Resolves the reference and the colour name in one go; a name that is no colour paints black.
template <class R>
void Paint(const plat::Ref<R>& renderer, size_t slot, const std::string& name) {
    Paint(renderer.Get(), slot, CharacterCustomizationHandler::ColorFromName(name));
}

// A rig is shown or hidden as a whole through the object its animator sits on; an unset reference
// does nothing.
void Show(const plat::Ref<plat::Animator>& rig, bool on) {
    if (plat::Animator* a = rig.Get()) a->gameObject->SetActive(on);
}

void Show(plat::GameObject* object, bool on) {
    if (object) object->SetActive(on);
}

// Looks at the object's own switch, not its parents': a model left on under a hidden rig still
// counts as shown.
bool Shown(plat::GameObject* object) { return object && object->ActiveSelf(); }

// Slot 0 of the local account, as the first-person body reads it.
bool AccountBodyIsFemale() {
    const auto& skins = AccountInfo::Get().equipped_skins;
    return !skins.empty() && AvatarString::IsAvatarString(skins[0]) && AvatarString::Parse(skins[0]).Female();
}

}  // namespace

// The game:: is needed: a bare ColorFromName would find this member again and recurse without end.
plat::Color CharacterCustomizationHandler::ColorFromName(const std::string& name) { return game::ColorFromName(name); }

// An unknown name gets the first logo, so the result is null when the list is empty or its first
// entry is. Null entries are passed over in the search.
std::shared_ptr<plat::Material> CharacterCustomizationHandler::MaterialFromName(const std::string& name) const {
    for (const auto& m : logos)
        if (m && m->name == name) return m;
    return logos.empty() ? nullptr : logos.front();
}

// Run as a routine because the path outside the menu has to wait two seconds.
void CharacterCustomizationHandler::OnStart() { StartRoutine(Starting()); }

// In the menu the character is dressed from slot 0 of the account; without an avatar string there,
// nothing is shown or changed. In other scenes no dressing happens here, just the player's
// standing animation and seat are dealt with.
plat::Routine CharacterCustomizationHandler::Starting() {
    if (ActiveScene().name == "Menu") {
        const auto& skins = AccountInfo::Get().equipped_skins;
        if (skins.empty() || !AvatarString::IsAvatarString(skins[0])) co_return;
        const bool female = AvatarString::Parse(skins[0]).Female();
        // Has to come before ApplyCustomization: an object without an Inventory gets no rig chosen
        // there, and the switch between bodies is skipped while myAnimator is unset.
        myAnimator = female ? myAnimatorF : myAnimatorM;
        ApplyCustomization(skins[0]);
        Show(myAnimator, true);
        co_return;
    }
    if (!myAnimator) co_return;
    Player* player = gameObject->GetComponent<Player>();
    if (!player) co_return;
    if (player->gameStarted.Get()) player->Rpc(&Player::RPC_SkipStandingAnimation);
    // Copied, because the field itself is emptied during the wait and the seat is put back from
    // here.
    const std::string seat = player->inAVehicle.Get();
    if (seat.empty()) co_return;
    player->inAVehicle = std::string();
    co_await plat::WaitSeconds{2};
    player->inAVehicle = seat;
}

// Works in three steps: choose and wire the rig, remember the names, then paint. The names are
// stored before the first-person return, so they are up to date even when the body is not painted.
void CharacterCustomizationHandler::ApplyCustomization(std::string customization) {
    const AvatarString dress = AvatarString::Parse(customization);
    const bool female = dress.Female();

    // An Inventory marks a playable character. Its owner gets the first-person rig; for everyone
    // else the rig follows the body in the string.
    if (gameObject->GetComponent<Inventory>()) {
        Player* player = gameObject->GetComponent<Player>();
        if (player && player->HasInputAuthority()) {
            myAnimator = myAnimatorFirstPerson;
            WireFirstPerson();
        } else {
            myAnimator = female ? myAnimatorF : myAnimatorM;
            if (female) {
                // Takes effect here if the female rig is already active; if it is not, the call
                // after showing the rig does it.
                MarkFemale();
                if (auto* sounds = hitEffect.Get()) sounds->sounds = femaleOofSounds;
            }
            WireInventory(female);
        }
    }

    visorColor = dress.visor;
    suitColor = dress.suit;
    glovesColor = dress.gloves;
    beltColor = dress.belt;
    shoesColor = dress.shoes;
    logoName = dress.logo;

    // In first person just the arms are painted, suit and gloves; visor, belt, shoes and logo are
    // left alone.
    if (firstPerson) {
        Show(myAnimatorM, false);
        Paint(suitFirstPerson, 0, suitColor);
        Paint(glovesFirstPerson, 0, glovesColor);
        return;
    }
    // The other body is hidden before this one is shown. With the needed rig or myAnimator unset,
    // neither is switched, yet PaintBody below still runs.
    if (female && myAnimatorF && myAnimator) {
        Show(myAnimatorM, false);
        Show(myAnimatorF, true);
        // Showing a rig starts its animator afresh: the bool goes on again.
        if (myAnimator == myAnimatorF) MarkFemale();
    } else if (!female && myAnimatorM && myAnimator) {
        Show(myAnimatorF, false);
        Show(myAnimatorM, true);
    }
    PaintBody(female);
}

void CharacterCustomizationHandler::MarkFemale() {
    plat::Animator* a = myAnimatorF.Get();
    // An animator that is not active in the hierarchy is skipped, so callers have to call this
    // again once the rig is showing.
    if (a && a->gameObject->ActiveInHierarchy()) a->SetBool("female", true);
}

// Paints one body, chosen by the flag; the setters below paint both. The visor's colour goes to
// material slot 1, all other parts use slot 0.
void CharacterCustomizationHandler::PaintBody(bool female) {
    Paint(female ? visorF : visor, 1, visorColor);
    Paint(female ? suitF : suit, 0, suitColor);
    Paint(female ? suitHeadF : suitHead, 0, suitColor);
    Paint(female ? glovesF : gloves, 0, glovesColor);
    Paint(female ? beltF : belt, 0, beltColor);
    Paint(female ? shoesF : shoes, 0, shoesColor);
    if (plat::MeshRenderer* decal = (female ? logoF : logo).Get())
        if (auto m = MaterialFromName(logoName)) decal->SetSharedMaterial(m);
}

// Goes by the account's body, not by a string passed in, since it is called without one. It hides
// that body's visor, head and rig, then brings up the arms.
void CharacterCustomizationHandler::SetFirstPerson() {
    firstPerson = true;
    if (AccountBodyIsFemale()) {
        if (plat::MeshRenderer* v = visorF.Get()) v->gameObject->SetActive(false);
        SetActive(headF, false);
        Show(myAnimatorF, false);
    } else {
        if (plat::MeshRenderer* v = visor.Get()) v->gameObject->SetActive(false);
        SetActive(head, false);
        Show(myAnimatorM, false);
    }
    myAnimator = myAnimatorFirstPerson;
    Show(myAnimator, true);
    // Must follow the assignment of myAnimator, as the wiring hands out whatever that holds at the
    // time.
    WireFirstPerson();
}

// The rig in use becomes the player's, the controller's and the inventory's
// animator; the models are the first-person arms'.
void CharacterCustomizationHandler::WireFirstPerson() {
    if (Player* player = gameObject->GetComponent<Player>()) player->myAnimator = myAnimator;
    if (auto* controller = gameObject->GetComponent<ControllerKCC>()) controller->myAnimator = myAnimator;
    Inventory* inventory = gameObject->GetComponent<Inventory>();
    if (!inventory) return;
    inventory->playerSkin = myAnimator;
    // The light is taken to be the model's first child, so the order of children in the scene
    // matters. With no model or no child the inventory keeps the light it had.
    if (plat::GameObject* model = flashlightVisualFirstPerson.Get())
        if (plat::Transform* light = model->transform.GetChild(0)) inventory->flashlightLight.Reset(light->gameObject);
}

// The counterpart of WireFirstPerson for a visible body: besides the animator and the light, the
// player also gets the water and flashlight pockets of the body in use, so these match the rig
// being shown.
void CharacterCustomizationHandler::WireInventory(bool female) {
    Player* player = gameObject->GetComponent<Player>();
    if (player) {
        player->myAnimator = myAnimator;
        player->almondWaterPocket = female ? almondWaterPocketF : almondWaterPocket;
        player->flashlightPocket = female ? flashlightPocketF : flashlightPocket;
    }
    if (auto* controller = gameObject->GetComponent<ControllerKCC>()) controller->myAnimator = myAnimator;
    Inventory* inventory = gameObject->GetComponent<Inventory>();
    if (!inventory) return;
    inventory->playerSkin = myAnimator;
    if (plat::GameObject* model = (female ? flashlightVisualF : flashlightVisual).Get())
        if (plat::Transform* light = model->transform.GetChild(0)) inventory->flashlightLight.Reset(light->gameObject);
}

// ---------------------------------------------------------------------------
// The customization panel

void CharacterCustomizationHandler::SetVisorColor(std::string name) {
    visorColor = std::move(name);
    Paint(visor, 1, visorColor);
    Paint(visorF, 1, visorColor);
}

void CharacterCustomizationHandler::SetSuitColor(std::string name) {
    suitColor = std::move(name);
    // The suit spans two renderers on each body, torso and head, which have to change together.
    for (auto* r : {&suit, &suitHead, &suitF, &suitHeadF}) Paint(*r, 0, suitColor);
}

void CharacterCustomizationHandler::SetGlovesColor(std::string name) {
    glovesColor = std::move(name);
    Paint(gloves, 0, glovesColor);
    Paint(glovesF, 0, glovesColor);
}

void CharacterCustomizationHandler::SetBeltColor(std::string name) {
    beltColor = std::move(name);
    Paint(belt, 0, beltColor);
    Paint(beltF, 0, beltColor);
}

void CharacterCustomizationHandler::SetShoesColor(std::string name) {
    shoesColor = std::move(name);
    Paint(shoes, 0, shoesColor);
    Paint(shoesF, 0, shoesColor);
}

void CharacterCustomizationHandler::SetLogo(std::string name) {
    logoName = std::move(name);
    auto m = MaterialFromName(logoName);
    // A name without a material falls back to the first logo, so this stops only when there is
    // none to fall back to; logoName has changed by then.
    if (!m) return;
    for (auto* decal : {&logo, &logoF})
        if (plat::MeshRenderer* r = decal->Get()) r->SetSharedMaterial(m);
}

// ---------------------------------------------------------------------------
// Item models

bool CharacterCustomizationHandler::FemaleModelsInUse() const {
    if (myAnimator && myAnimator == myAnimatorF) return true;
    if (myAnimator && myAnimator == myAnimatorM) return false;
    return AccountBodyIsFemale();
}

// Looks up the item's model in the hand, in the pocket and on the first-person arms, choosing the
// first two by body. The marshmallows have no pocket model, and an item not listed gives three
// nulls, which Show ignores.
CharacterCustomizationHandler::BodyModels CharacterCustomizationHandler::ModelsOf(Items item) const {
    const bool f = FemaleModelsInUse();
    switch (item) {
        case Items::Knife:
            return {(f ? knifeVisualF : knifeVisual).Get(), (f ? knifePocketF : knifePocket).Get(), knifeVisualFirstPerson.Get()};
        case Items::Flashlight:
            return {(f ? flashlightVisualF : flashlightVisual).Get(), (f ? flashlightPocketF : flashlightPocket).Get(),
                    flashlightVisualFirstPerson.Get()};
        case Items::AlmondWater:
            return {(f ? almondWaterVisualF : almondWaterVisual).Get(), (f ? almondWaterPocketF : almondWaterPocket).Get(),
                    almondWaterVisualFirstPerson.Get()};
        case Items::GreasyMarshmallows:
            return {(f ? greasyMarshmallowsVisualF : greasyMarshmallowsVisual).Get(), nullptr,
                    greasyMarshmallowsVisualFirstPerson.Get()};
        default: return {};
    }
}

// Asks both bodies and the arms, whichever is in use, so a model left on from another rig is found
// as well. An item not listed here is reported as shown.
bool CharacterCustomizationHandler::AnyModelShown(Items item) const {
    auto shown = [](const plat::Ref<plat::GameObject>& o) { return Shown(o.Get()); };
    switch (item) {
        case Items::Knife: return shown(knifeVisual) || shown(knifeVisualF) || shown(knifeVisualFirstPerson);
        case Items::Flashlight:
            return shown(flashlightVisual) || shown(flashlightVisualF) || shown(flashlightVisualFirstPerson);
        case Items::AlmondWater:
            return shown(almondWaterVisual) || shown(almondWaterVisualF) || shown(almondWaterVisualFirstPerson);
        case Items::GreasyMarshmallows:
            return shown(greasyMarshmallowsVisual) || shown(greasyMarshmallowsVisualF) ||
                   shown(greasyMarshmallowsVisualFirstPerson);
        case Items::SquirtGun:
            return shown(squirtGunVisual) || shown(squirtGunVisualF) || shown(squirtGunVisualFirstPerson);
        default: return true;
    }
}

// The item's name doubles as the animator's bool, so it must match the parameter exactly. That is
// set for whatever name comes in, while models are swapped for the knife and the flashlight alone:
// out of the pocket, into the hand.
void CharacterCustomizationHandler::ShowItem(std::string item) {
    if (plat::Animator* a = myAnimator.Get()) a->SetBool(item, true);
    if (item != "Knife" && item != "Flashlight") return;
    const BodyModels m = ModelsOf(item == "Knife" ? Items::Knife : Items::Flashlight);
    Show(m.pocket, false);
    Show(m.visual, true);
}

void CharacterCustomizationHandler::HideItem(std::string item) {
    if (plat::Animator* a = myAnimator.Get()) a->SetBool(item, false);
    if (item != "Knife" && item != "Flashlight") return;
    const BodyModels m = ModelsOf(item == "Knife" ? Items::Knife : Items::Flashlight);
    // The pocket model returns as the one in the hand goes, so the item is seen in one place.
    Show(m.pocket, true);
    Show(m.visual, false);
}

// Swaps models alone and leaves the animator's bools to ShowItem; unlike there, the first-person
// model is switched too.
void CharacterCustomizationHandler::ShowItemTypeShit(Items item) {
    const BodyModels m = ModelsOf(item);
    if (!m.visual && !m.pocket && !m.firstPerson) return;
    Show(m.firstPerson, true);
    Show(m.pocket, false);
    Show(m.visual, true);
}

void CharacterCustomizationHandler::HideItemTypeShit(Items item) {
    const BodyModels m = ModelsOf(item);
    // An item without a first-person model is left as it is, pocket and hand included.
    if (!m.firstPerson) return;
    Show(m.firstPerson, false);
    Show(m.pocket, true);
    Show(m.visual, false);
}

}  // namespace game
