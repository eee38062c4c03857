#pragma once
// Particle systems. Their timing is real in every run: after Play they emit
// for `duration` (forever when looping) and stay alive until the last
// particle could die, `duration` + `startLifetime`; Stop ends the emission
// and the system stops once the remaining particles die. The particles
// themselves (camera-facing quads) are simulated only for a renderer.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/Component.h"
#include "platform/math/Color.h"
#include "platform/math/Vector.h"
#include "platform/render/Material.h"

namespace plat {

struct EmissionModule {
    bool enabled = true;
    float rateOverTime = 10;  // particles a second

    static void Describe(auto& s) {
        s.Field("enabled", &EmissionModule::enabled);
        s.Field("rateOverTime", &EmissionModule::rateOverTime);
    }
};

struct Particle {
    Vector3 position;
    Vector3 velocity;
    float age = 0;
    float lifetime = 1;
    float size = 1;
};

class ParticleSystem : public Component {
public:
    float duration = 5;
    bool looping = true;
    float startLifetime = 5;
    float startSpeed = 5;
    float startSize = 1;
    Color startColor = Color::White();
    Color endColor{1, 1, 1, 0};  // colour over lifetime: start to end
    float gravityModifier = 0;
    float coneAngle = 25;  // degrees around the object's forward
    bool playOnAwake = true;
    int maxParticles = 1000;
    EmissionModule emission;
    std::shared_ptr<Material> material;  // "Particles" shader; null: plain additive dots

    void Play();
    void Stop();
    bool IsPlaying() const { return alive; }
    bool IsStopped() const { return !alive; }
    bool IsEmitting() const { return alive && emitting; }

    // Advances the particles (renderers call this once a frame).
    void Simulate(float dt);
    const std::vector<Particle>& Particles() const { return particles; }
    Color ColorAt(const Particle& p) const;

    void OnEnable() override;
    void OnDisable() override;
    void OnUpdate() override;

    static void Describe(auto& t) {
        t.Field("duration", &ParticleSystem::duration);
        t.Field("looping", &ParticleSystem::looping);
        t.Field("startLifetime", &ParticleSystem::startLifetime);
        t.Field("startSpeed", &ParticleSystem::startSpeed);
        t.Field("startSize", &ParticleSystem::startSize);
        t.Field("startColor", &ParticleSystem::startColor);
        t.Field("endColor", &ParticleSystem::endColor);
        t.Field("gravityModifier", &ParticleSystem::gravityModifier);
        t.Field("coneAngle", &ParticleSystem::coneAngle);
        t.Field("playOnAwake", &ParticleSystem::playOnAwake);
        t.Field("maxParticles", &ParticleSystem::maxParticles);
        t.Field("emission", &ParticleSystem::emission);
        t.Field("material", &ParticleSystem::material);
        t.Method("Play", &ParticleSystem::Play);
        t.Method("Stop", &ParticleSystem::Stop);
    }

private:
    float Next01();
    bool alive = false;
    bool emitting = false;
    double elapsed = 0;
    double aliveUntil = 0;  // < 0: forever
    double emitCarry = 0;
    uint32_t seed = 0x9e3779b9u;
    std::vector<Particle> particles;
};

}  // namespace plat
