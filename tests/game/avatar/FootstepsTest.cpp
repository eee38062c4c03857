// The avatar's walk and run clips step: every peer hears another player's
// footsteps while that player walks through "Level 0" on the real input
// path, faster when running, and none once it stands still.
#include <gtest/gtest.h>

#include "game/avatar/CharacterCustomizationHandler.h"
#include "game/render/LevelPeers.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Input.h"

namespace {

using namespace leveltest;

class FootstepsTest : public LevelPeersTest {
protected:
    // Steps heard while walking about the spawn: no Dullers in the way.
    FootstepsTest() { levelMonsters = false; }
    // Footsteps that Bob's peer played from Alice's walking rig.
    int StepsHeard(Peer& on, Player* whose) {
        plat::CurrentWorldScope scope(*on.world);
        auto* handler = whose->gameObject->GetComponent<game::CharacterCustomizationHandler>();
        plat::Animator* rig = handler ? handler->myAnimator.Get() : nullptr;
        if (!rig) return -1;
        const plat::Component* source = rig->gameObject->GetComponent<plat::AudioSource>();
        int n = 0;
        for (const auto& e : on.world->State<plat::AudioLog>().events)
            n += e.kind == plat::AudioEvent::Play && e.source.Get() == source && e.clip.find("Footstep") != std::string::npos;
        return n;
    }
    Player* CopyOn(Peer& on, Peer& whose) {
        plat::CurrentWorldScope scope(*on.world);
        for (Player* p : on.world->FindObjectsOfType<Player>())
            if (p != on.Mine() && p->HasInputAuthority() == false && p->username.Get() == whose.user) return p;
        return nullptr;
    }
    void Hold(Peer& p, std::initializer_list<plat::KeyCode> keys, bool down) {
        for (plat::KeyCode k : keys) p.world->GetInput().QueueKey(k, down);
    }
};

TEST_F(FootstepsTest, AWalkingPlayerIsHeardStepTwiceASecondAndRunningFaster) {
    Peer& a = AddPeer("alice");
    Peer& b = AddPeer("bob");
    ASSERT_TRUE(InRound(a));
    ASSERT_TRUE(InRound(b));
    Player* alice = CopyOn(b, a);
    ASSERT_NE(alice, nullptr);
    ASSERT_EQ(StepsHeard(b, alice), 0);

    Hold(a, {plat::KeyCode::W}, true);
    testing_support::StepSeconds(cluster, 4);
    const int walking = StepsHeard(b, alice);
    // One step each half second of the walk clip; the first comes once the
    // blend into the walk has begun.
    EXPECT_GE(walking, 6);
    EXPECT_LE(walking, 8);

    Hold(a, {plat::KeyCode::LeftShift}, true);
    testing_support::StepSeconds(cluster, 2.8);
    const int running = StepsHeard(b, alice) - walking;
    EXPECT_GE(running, 6);  // 0.35 s a step
    Hold(a, {plat::KeyCode::W, plat::KeyCode::LeftShift}, false);

    testing_support::StepSeconds(cluster, 0.5);
    const int settled = StepsHeard(b, alice);
    testing_support::StepSeconds(cluster, 3);
    EXPECT_EQ(StepsHeard(b, alice), settled);
}

}  // namespace
