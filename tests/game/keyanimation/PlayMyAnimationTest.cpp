// The networked "play my animation" call in the real "Level 0" with two
// peers: a call from either peer plays the object's animation and sound on
// both, the sender's included.
#include <nlohmann/json.hpp>

#include "game/interface/RPCPlayMyAnimation.h"
#include "game/inventory/InventoryPeers.h"
#include "platform/anim/Animation.h"
#include "platform/audio/AudioSource.h"

namespace keyanimation_test {
namespace {

using namespace inventory_test;
using game::RPCPlayMyAnimation;

// Ann spawns one networked object, and each peer's own copy of it is then looked up by the shared
// network id.
class PlayMyAnimationTest : public InventoryPeers {
protected:
    static constexpr const char* kTemplate = "Test/KeyFlourish.json";
    // Writes into this peer's own world, so the test calls it for both peers before the spawn.
    static void PutTemplate(Peer& p) {
        p.In([&] {
            // Both automatic starts are off, so the copies are silent and still until the call
            // arrives.
            p.world->GetAssets().PutJson(kTemplate, plat::Json::parse(R"({"objects": [{"name": "Key",
                "components": [{"type": "NetworkObject"},
                               {"type": "Animation", "fields": {"clip": {"asset": "Animations/Toast.anim.json"},
                                                                "playAutomatically": false}},
                               {"type": "AudioSource", "fields": {"clip": {"asset": "Audio/Door.wav"}, "playOnAwake": false}},
                               {"type": "RPCPlayMyAnimation", "fields": {"playAudioToo": true}}]}]})"));
        });
    }
    static RPCPlayMyAnimation* KeyOn(Peer& p, net::NetworkId id) {
        net::NetworkObject* o = p.Find(id);
        return o ? o->GetComponent<RPCPlayMyAnimation>() : nullptr;
    }
    // True only while animation and sound both run. A missing copy also gives false, so check that
    // the copy exists before expecting false.
    static bool Playing(Peer& p, net::NetworkId id) {
        return p.In([&] {
            RPCPlayMyAnimation* key = KeyOn(p, id);
            return key && key->GetComponent<plat::Animation>()->IsPlaying() &&
                   key->GetComponent<plat::AudioSource>()->IsPlaying();
        });
    }
};

TEST_F(PlayMyAnimationTest, EitherPeersCallPlaysTheAnimationAndSoundOnBoth) {
    Peer& ann = AddPeer("ann");
    Peer& ben = AddPeer("ben");
    PutTemplate(ann);
    PutTemplate(ben);
    const net::NetworkId id = ann.In([&] {
        net::NetworkObject* o = ann.runner->Spawn(kTemplate, {}, plat::Quaternion::Identity());
        return o ? o->Id() : net::NetworkId{0};
    });
    // Id 0 means the spawn failed; the world's log is reported before the assert below ends the
    // test.
    if (!id) for (auto& l : ann.world->GetLog().Recorded()) ADD_FAILURE() << l.text;
    ASSERT_NE(id, 0u);
    Frames(10);
    // Guards the null dereference in Ben's call further down.
    ASSERT_NE(ben.In([&] { return KeyOn(ben, id); }), nullptr);
    EXPECT_FALSE(Playing(ann, id));
    EXPECT_FALSE(Playing(ben, id));

    // Ben, who does not hold the object, sends it.
    ben.In([&] { KeyOn(ben, id)->Rpc(&RPCPlayMyAnimation::RPCPlay); });
    // No frames are stepped between the call and this check, so Ben's copy must start within the
    // call itself.
    EXPECT_TRUE(Playing(ben, id)) << "the sender plays it at once";
    Frames(5);
    // Playing reads the current moment, so the wait must stay shorter than the clip and the sound.
    EXPECT_TRUE(Playing(ann, id));
}

}  // namespace
}  // namespace keyanimation_test
