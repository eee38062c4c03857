/*
 * Moves an object's pose between its transform and the network: the authority reads it out or
 * teleports it, a proxy buffers arriving poses and plays them back. Received turns the sender's
 * tick byte into a full tick and fills the ring, which RenderProxy later walks with renderTick. A
 * snap applies the pose at once and restarts both the playback clock and the velocity measurement.
 */
#include "platform/net/NetworkTransform.h"

#include <cmath>

#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"

namespace plat::net {

namespace {
constexpr double kResyncTicks = 4.0;

// Fields not blended come from b. Yaw takes the short way round: from 350 to 10, remainder gives
// 20 and not -340, so halfway is 360; the result is not wrapped.
NetPose Blend(const NetPose& a, const NetPose& b, float t) {
    NetPose p = b;
    p.position = LerpUnclamped(a.position, b.position, t);
    p.rotation = Lerp(a.rotation, b.rotation, t);  // a tick apart: close enough to the arc
    p.velocity = LerpUnclamped(a.velocity, b.velocity, t);
    p.angularVelocity = LerpUnclamped(a.angularVelocity, b.angularVelocity, t);
    float dyaw = std::remainder(b.yaw - a.yaw, 360.0f);
    p.yaw = a.yaw + dyaw * t;
    p.pitch = a.pitch + (b.pitch - a.pitch) * t;
    return p;
}
}  // namespace

void NetworkTransform::Teleport(Vector3 position, Quaternion rotation) {
    if (!HasStateAuthority()) return;
    // Starting from CapturePose carries what an override adds, such as velocities, through the
    // jump.
    NetPose p = CapturePose();
    p.position = position;
    p.rotation = rotation;
    ApplyPose(p, true);
    ++teleportCount;
    // The next TrackMotion only notes the position, so the jump does not show up as velocity.
    lastPositionValid = false;
}

NetPose NetworkTransform::CapturePose() {
    NetPose p;
    const Transform& t = GetTransform();
    p.position = t.Position();
    p.rotation = t.Rotation();
    return p;
}

void NetworkTransform::ApplyPose(const NetPose& pose, bool /*snap*/) {
    GetTransform().SetPositionAndRotation(pose.position, pose.rotation);
}

void NetworkTransform::Received(uint8_t senderTick, const NetPose& pose) {
    int64_t t = senderTick;
    // The byte difference is read as signed, so order survives the wrap: after tick 254, byte 1
    // gives +3 and tick 257, while byte 252 gives -2.
    if (lastTick >= 0)
        t = lastTick + static_cast<int8_t>(static_cast<uint8_t>(senderTick - static_cast<uint8_t>(lastTick)));
    if (!received || pose.teleportCount != shownTeleport) {
        count = 0;
        snapNext = true;
    }
    if (count > 0 && t <= At(count - 1).tick) {
        if (t < At(count - 1).tick) return;  // older than what we have
        At(count - 1).pose = pose;
    } else {
        if (count == kBuffered) DropOldest();
        Sample& s = At(count);
        s.tick = t;
        s.pose = pose;
        ++count;
    }
    lastTick = t;
    if (snapNext) {
        snapNext = false;
        received = true;
        shownTeleport = pose.teleportCount;
        renderTick = static_cast<double>(t - kInterpolationDelayTicks);
        lastPositionValid = false;
        ApplyPose(pose, true);
    }
}

void NetworkTransform::RenderProxy(double ticksElapsed) {
    if (count == 0) return;
    renderTick += ticksElapsed;
    auto newest = static_cast<double>(At(count - 1).tick);
    double target = newest - kInterpolationDelayTicks;
    // With newest at 100 the target is 98: a clock at 93 is 5 ticks off and jumps there, one at 95
    // is left to run.
    if (std::fabs(renderTick - target) > kResyncTicks) renderTick = target;
    if (renderTick > newest) renderTick = newest;
    if (renderTick <= static_cast<double>(At(0).tick)) {
        ApplyPose(At(0).pose, false);
        return;
    }
    for (size_t i = 1; i < count; ++i) {
        auto bt = static_cast<double>(At(i).tick);
        if (bt < renderTick) continue;
        auto at = static_cast<double>(At(i - 1).tick);
        float f = bt > at ? static_cast<float>((renderTick - at) / (bt - at)) : 1.0f;
        if (f >= 1.0f) ApplyPose(At(i).pose, false);
        else ApplyPose(Blend(At(i - 1).pose, At(i).pose, f), false);
        // Keeps the pair just used as samples 0 and 1, since the next frame may still fall between
        // them.
        for (; i > 1; --i) DropOldest();
        return;
    }
    ApplyPose(At(count - 1).pose, false);
}

void NetworkTransform::TrackMotion(double dt) {
    Vector3 p = GetTransform().Position();
    if (lastPositionValid && dt > 0) velocity = (p - lastPosition) / static_cast<float>(dt);
    lastPosition = p;
    lastPositionValid = true;
}

}  // namespace plat::net
