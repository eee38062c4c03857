#pragma once
// Shares an object's pose. The state authority sends it when it changes
// (quantised, once a frame); proxies buffer what arrives and show it two
// ticks behind, interpolated. A teleport counter makes proxies snap.
//
// The pose comes from the transform; a physics body or a character
// controller binding overrides CapturePose and ApplyPose to carry
// velocities, the grounded flag and the look angles as well.
#include <array>
#include <vector>

#include "platform/net/NetworkBehaviour.h"

namespace plat::net {

class NetworkTransform : public NetworkBehaviour {
public:
    // Read by physics bindings: bodies of non-simulating peers are kinematic.
    bool proxiesKinematic = true;
    static void Describe(auto& t) { t.Field("proxiesKinematic", &NetworkTransform::proxiesKinematic); }

    static constexpr int kInterpolationDelayTicks = 2;

    // On the state authority: moves the object; every proxy snaps to it.
    void Teleport(Vector3 position, Quaternion rotation);
    uint8_t TeleportCount() const { return teleportCount; }
    // From the motion seen at each render step, on every peer.
    Vector3 Velocity() const { return velocity; }
    // A proxy has shown at least one pose from the state authority.
    bool HasReceivedPose() const { return received; }

    virtual NetPose CapturePose();
    virtual void ApplyPose(const NetPose& pose, bool snap);

private:
    friend class NetworkRunner;
    friend class Replicator;
    struct Sample {
        int64_t tick = 0;
        NetPose pose;
    };
    static constexpr size_t kBuffered = 8;
    // The poses that arrived, oldest first, in a ring.
    Sample& At(size_t i) { return ring[(head + i) % kBuffered]; }
    void DropOldest() {
        head = (head + 1) % kBuffered;
        --count;
    }
    // The sender's tick comes as its low byte.
    void Received(uint8_t senderTick, const NetPose& pose);
    void RenderProxy(double ticksElapsed);
    void TrackMotion(double dt);

    uint8_t teleportCount = 0;
    std::vector<uint8_t> lastSent;
    int settleFrames = 0;
    std::array<Sample, kBuffered> ring;
    size_t head = 0;
    size_t count = 0;
    int64_t lastTick = -1;
    double renderTick = 0;
    bool received = false;
    bool snapNext = true;
    uint8_t shownTeleport = 0;
    Vector3 lastPosition;
    bool lastPositionValid = false;
    Vector3 velocity;
};

}  // namespace plat::net
