/*
 * Simulates playback by moving a clock instead of producing sound. Play and Stop switch a source's
 * state and append to the world's AudioLog, while OnUpdate advances the time and ends or wraps the
 * clip. Listeners keep a separate per-world stack, from which Active picks one.
 */
#include "platform/audio/AudioSource.h"

#include <cmath>

#include "platform/core/World.h"

namespace plat {

bool AudioLog::Played(std::string_view clipName) const {
    // Stop events carry the clip's name too, so they are left out; one-shots count as played.
    for (auto& e : events)
        if (e.kind != AudioEvent::Stop && e.clip == clipName) return true;
    return false;
}

void AudioSource::Record(AudioEvent::Kind kind, const std::string& clipName) {
    State<AudioLog>().events.push_back(
        AudioEvent{GetTime().FrameCount(), Ref<Component>(this), clipName, kind});
}

void AudioSource::Play() {
    if (!IsActiveAndEnabled()) {
        GetLog().Warn("Can not play a disabled audio source");
        return;
    }
    // Playing again while already playing rewinds and logs a second Play with no Stop between.
    playing = true;
    time = 0;
    Record(AudioEvent::Play, clip ? clip->name : std::string());
}

void AudioSource::Stop() {
    if (!playing) return;
    playing = false;
    time = 0;
    Record(AudioEvent::Stop, clip ? clip->name : std::string());
}

void AudioSource::PlayOneShot(const AssetRef<AudioClip>& oneShot, float) {
    if (!IsActiveAndEnabled() || !oneShot) return;
    // Leaves the playing flag and time alone, so a one-shot never interrupts the main clip.
    Record(AudioEvent::OneShot, oneShot->name);
}

void AudioSource::OnEnable() {
    if (playOnAwake && clip) Play();
}

void AudioSource::OnDisable() {
    playing = false;
    time = 0;
}

void AudioSource::OnUpdate() {
    if (!playing || !clip) return;
    float rate = std::fabs(pitch);
    time += GetTime().DeltaTime() * rate;
    // With zero pitch the clock stands still and the source goes on playing.
    if (rate == 0 || time < clip->length) return;
    // Keeps the overshoot: 2.1 s into a 2 s clip resumes at 0.1. A zero-length clip ends instead,
    // as fmod by zero gives NaN.
    if (loop && clip->length > 0) time = std::fmod(time, clip->length);
    else {
        playing = false;
        time = 0;
    }
}

namespace {
struct ListenerStack {
    std::vector<Ref<AudioListener>> enabled;
};
}  // namespace

void AudioListener::OnEnable() {
    auto& stack = State<ListenerStack>().enabled;
    // Clears references to destroyed listeners first, so they can not cause the warning.
    std::erase_if(stack, [](const Ref<AudioListener>& r) { return !r; });
    if (!stack.empty()) GetLog().Warn("There are 2 audio listeners in the scene.");
    stack.emplace_back(this);
}

void AudioListener::OnDisable() {
    auto& stack = State<ListenerStack>().enabled;
    std::erase_if(stack, [this](const Ref<AudioListener>& r) { return !r || r.Get() == this; });
}

AudioListener* AudioListener::Active(World& world) {
    auto& stack = world.State<ListenerStack>().enabled;
    for (auto it = stack.rbegin(); it != stack.rend(); ++it)
        if (auto* l = it->Get(); l && l->IsActiveAndEnabled()) return l;
    return nullptr;
}

}  // namespace plat
