/*
 * Turns what lies straight ahead of the component into HUD action text, late in each frame and
 * only for the player with input authority. OnLateUpdate finds the target with one ray, tests the
 * path to it with a second and hands it to HintAt for the words. myInfoText carries the last hint
 * between frames, so the text can be taken down later.
 */
#include "game/world/InfoShower.h"

#include "game/core/LangStrings.h"
#include "game/core/Player.h"
#include "game/core/UIStuff.h"
#include "game/world/Entity.h"
#include "platform/core/World.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/ui/Text.h"

namespace game {

namespace {

constexpr int kFriendlyLayer = 12;
constexpr int kHostileLayer = 14;

}  // namespace

void InfoShower::OnLateUpdate() {
    Player* me = myPlayer.Get();
    if (!me || !me->IsEntered() || !me->HasInputAuthority()) return;
    const plat::Transform& t = GetTransform();
    const plat::Vector3 forward = t.Forward();
    const plat::Vector3 from = t.Position() + forward * kStartAhead;
    plat::PhysicsWorld& physics = plat::PhysicsWorld::Of(GetWorld());
    std::string hint;
    // The second ray stops at the hit's distance, so a blocker behind the target doesn't hide the
    // hint.
    if (auto hit = physics.Raycast(from, forward, kReach, interactables))
        if (!physics.Raycast(from, forward, hit->distance, blockables))
            if (plat::GameObject* object = hit->Object()) hint = HintAt(*object, hit->layer);

    UIStuff& ui = UIStuff::Get();
    if (!hint.empty()) {
        myInfoText = hint;
        SetText(ui.actionText, hint);
        return;
    }
    // Clears the text only while it still equals the hint written here, which leaves another
    // writer's text alone.
    if (const plat::ui::Text* action = ui.actionText.Get(); action && !myInfoText.empty() && action->text == myInfoText)
        SetText(ui.actionText, "");
    myInfoText.clear();
}

std::string InfoShower::HintAt(plat::GameObject& object, int layer) {
    const LangStrings& s = LangStrings::Get();
    // Another player's body.
    if (Player* other = object.GetComponentInParent<Player>(); other && other != myPlayer.Get())
        return s.hintPlayer + "\n" + other->username.Get();
    // The player's own body falls through to these layer checks.
    if (layer == kFriendlyLayer) return s.hintSafeEntity + "\n" + object.Name();
    if (layer == kHostileLayer)
        if (Entity* monster = object.GetComponentInParent<Entity>())
            return s.hintHostileEntity + "\n" + (monster->displayName.key.empty() ? std::string()
                                                                                   : monster->displayName.Get(GetWorld()));
    return {};
}

}  // namespace game
