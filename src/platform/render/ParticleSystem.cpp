/*
 * Runs a particle system on two clocks: OnUpdate moves the lifetime clock, which decides whether
 * the system is alive and emitting, while Simulate ages, moves and spawns the particles with the
 * time step its caller passes. Simulate spawns only while the lifetime clock says the system is
 * emitting. Play and Stop set the end time that OnUpdate checks.
 */
#include "platform/render/ParticleSystem.h"

#include <cmath>
#include <numbers>

#include "platform/core/Time.h"

namespace plat {

void ParticleSystem::Play() {
    alive = true;
    emitting = true;
    elapsed = 0;
    emitCarry = 0;
    aliveUntil = looping ? -1.0 : static_cast<double>(duration) + startLifetime;
}

void ParticleSystem::Stop() {
    if (!alive || !emitting) return;
    emitting = false;
    // With a duration and lifetime of 5, stopping at 2 seconds moves the end from 10 to 7.
    aliveUntil = elapsed + startLifetime;
}

void ParticleSystem::OnEnable() {
    if (playOnAwake) Play();
}

void ParticleSystem::OnDisable() {
    alive = emitting = false;
    particles.clear();
}

void ParticleSystem::OnUpdate() {
    if (!alive) return;
    elapsed += GetTime().DeltaTime();
    if (emitting && !looping && elapsed >= duration) emitting = false;
    if (aliveUntil >= 0 && elapsed >= aliveUntil) alive = emitting = false;
}

float ParticleSystem::Next01() {
    seed = seed * 1664525u + 1013904223u;
    // Dropping the low 8 bits leaves 24, which a float holds exactly, so the result stays below 1.
    return static_cast<float>(seed >> 8) / static_cast<float>(1u << 24);
}

Color ParticleSystem::ColorAt(const Particle& p) const {
    float t = p.lifetime > 0 ? std::clamp(p.age / p.lifetime, 0.0f, 1.0f) : 1.0f;
    return Lerp(startColor, endColor, t);
}

void ParticleSystem::Simulate(float dt) {
    Vector3 gravity{0, -9.81f * gravityModifier, 0};
    for (auto& p : particles) {
        p.age += dt;
        p.velocity += gravity * dt;
        p.position += p.velocity * dt;
    }
    std::erase_if(particles, [](const Particle& p) { return p.age >= p.lifetime; });
    if (!IsEmitting() || !emission.enabled) return;
    // The fraction carries over: at 10 a second and 0.016 s steps each call adds 0.16, so the
    // seventh spawns one.
    emitCarry += static_cast<double>(emission.rateOverTime) * dt;
    const Transform& t = GetTransform();
    const float spread = coneAngle * std::numbers::pi_v<float> / 180.0f;
    while (emitCarry >= 1 && static_cast<int>(particles.size()) < maxParticles) {
        emitCarry -= 1;
        float around = Next01() * 2 * std::numbers::pi_v<float>, off = Next01() * spread;
        Vector3 local{std::sin(off) * std::cos(around), std::sin(off) * std::sin(around), std::cos(off)};
        particles.push_back({t.Position(), t.TransformDirection(local) * startSpeed, 0, startLifetime, startSize});
    }
    // A whole particle left here means the cap was reached; dropping the backlog prevents a burst
    // once room appears.
    if (emitCarry >= 1) emitCarry = 0;
}

}  // namespace plat
