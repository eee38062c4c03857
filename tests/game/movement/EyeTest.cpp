// The HUD eye: the state table on the local player's eye, Dead as the last
// state, and calls on another player's eye.
#include <gtest/gtest.h>

#include "game/movement/MovementPeers.h"
#include "platform/audio/AudioSource.h"

using namespace movement_test;
using game::Eye;
using game::EyeState;

namespace {

plat::AssetRef<plat::AudioClip> Clip(const std::string& name) {
    auto clip = std::make_shared<plat::AudioClip>();
    clip->name = name;
    clip->length = 5;
    return {"Sounds/" + name + ".wav", clip};
}

class EyeTest : public MovementPeers {};

TEST_F(EyeTest, TheLocalEyeFollowsItsTableAndDeadIsFinal) {
    Peer& a = AddPeer();
    Peer& b = AddPeer();
    SpawnPlayer(a, {-3, 0, 0});
    const net::NetworkId bId = SpawnPlayer(b, {3, 0, 0});
    a.world->MakeCurrent();
    Eye& mine = *a.player->GetComponent<Eye>();
    mine.pursuit = Clip("pursuit");
    mine.cooldown = Clip("cooldown");
    mine.escaped = Clip("escaped");
    plat::Animator& hud = *UIStuff::Get().eyeAnimator.Get();
    plat::AudioSource& music = *a.world->Find("Screensaver")->GetComponent<plat::AudioSource>();
    auto oneShots = [&] {
        int n = 0;
        for (const auto& e : a.world->State<plat::AudioLog>().events)
            if (e.kind == plat::AudioEvent::OneShot && e.clip == "escaped") ++n;
        return n;
    };

    // Another player's eye on this peer changes nothing.
    Eye& theirs = *a.Copy(bId)->GetComponent<Eye>();
    theirs.pursuit = Clip("pursuit");
    theirs.Be(EyeState::Pursuit);
    theirs.Be(EyeState::Dead);
    cluster.Step(30);
    a.world->MakeCurrent();
    EXPECT_EQ(theirs.currentState, EyeState::Normal);
    EXPECT_EQ(hud.CurrentState(), "Normal");
    EXPECT_FALSE(music.IsPlaying());

    struct Step {
        EyeState ask;
        EyeState state;     // currentState after the call
        const char* shown;  // the HUD animator's state once it has moved
        const char* loop;   // the looping music, or "" for none
        int escapes;        // one-shots of `escaped` so far
    } steps[] = {
        {EyeState::Pursuit, EyeState::Pursuit, "Scared", "pursuit", 0},
        {EyeState::Pursuit, EyeState::Pursuit, "Scared", "pursuit", 0},  // a second hunter: no change
        {EyeState::Item, EyeState::Pursuit, "Scared", "pursuit", 0},     // hunted: no item display
        {EyeState::Cooldown, EyeState::Cooldown, "Cooldown", "cooldown", 0},
        {EyeState::Normal, EyeState::Normal, "Normal", "", 1},            // the hunt ends: escaped once
        {EyeState::Cooldown, EyeState::Normal, "Normal", "", 1},          // not scared: ignored
        {EyeState::Item, EyeState::Item, "Item", "", 1},
        {EyeState::Normal, EyeState::Normal, "Normal", "", 1},
        {EyeState::Drug, EyeState::Drug, "Drugs", "", 1},
        {EyeState::Item, EyeState::Drug, "Drugs", "", 1},                 // drugged: no item display
        {EyeState::DarkArea, EyeState::DarkArea, "Dark Area", "", 1},
        {EyeState::Pursuit, EyeState::Pursuit, "Scared", "pursuit", 1},
        {EyeState::Dead, EyeState::Dead, "Dead", "", 1},
        {EyeState::Normal, EyeState::Dead, "Dead", "", 1},                // dead is final
        {EyeState::Pursuit, EyeState::Dead, "Dead", "", 1},
        {EyeState::Drug, EyeState::Dead, "Dead", "", 1},
    };
    int i = 0;
    for (const Step& s : steps) {
        a.world->MakeCurrent();
        mine.Be(s.ask);
        EXPECT_EQ(mine.currentState, s.state) << "step " << i;
        cluster.Step(60);
        a.world->MakeCurrent();
        EXPECT_EQ(hud.CurrentState(), s.shown) << "step " << i;
        const std::string loop = s.loop;
        EXPECT_EQ(music.IsPlaying() && music.loop, !loop.empty()) << "step " << i;
        if (!loop.empty()) {
            EXPECT_EQ(music.clip->name, loop) << "step " << i;
        }
        EXPECT_EQ(oneShots(), s.escapes) << "step " << i;
        ++i;
    }
    EXPECT_EQ(theirs.currentState, EyeState::Normal);
}

}  // namespace
