// A peer joining "Level 0" while another player's round runs, with the
// level's Dullers: the bodies already there stand up from the wake-up pose
// on the late peer too, and nothing on it reads a player copy before the
// copy has entered the session.
#include "game/avatar/CharacterCustomizationHandler.h"
#include "game/inventory/InventoryPeers.h"
#include "platform/anim/Animator.h"

namespace inventory_test {
namespace {

class LateJoinBodies : public InventoryPeers {
protected:
    // The animation state of `whose` body on the peer `p`.
    static std::string StateOf(Peer& p, const std::string& whose) {
        return p.In([&] {
            for (auto* body : p.world->FindObjectsOfType<game::CharacterCustomizationHandler>()) {
                Player* player = body->gameObject->GetComponentInParent<Player>();
                if (player && player->username.Get() == whose && body->myAnimator)
                    return body->myAnimator->CurrentState();
            }
            return std::string("(no body)");
        });
    }
};

TEST_F(LateJoinBodies, APlayerInTheRoundBeforeAPeerJoinedIsNotLeftInTheWakeUpPose) {
    Peer& ann = AddPeer("ann");
    Seconds(3);
    Peer& ben = AddPeer("ben");  // returns once ben's own round has started
    Seconds(1);
    EXPECT_NE(StateOf(ben, "ann"), "Standing") << "ben joined after ann's round started";
    EXPECT_NE(StateOf(ann, "ben"), "Standing") << "ann saw ben's round start";
    EXPECT_NE(StateOf(ben, "ben"), "Standing");
    for (Peer* p : {&ann, &ben})
        for (const auto& line : p->world->GetLog().Recorded())
            EXPECT_EQ(line.text.find("read before the object entered"), std::string::npos) << p->user << ": " << line.text;
}

}  // namespace
}  // namespace inventory_test
