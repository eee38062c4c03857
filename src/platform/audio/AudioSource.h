/*
 * Declares the playback state machine of a source, the log it writes to and the listener lookup. A
 * source runs from Play until Stop, disabling or the end of an unlooped clip, and its events go to
 * one AudioLog per world, which can be queried by clip name.
 */
#pragma once
// A sound source. Headless runs keep every state and its timing and record
// each play, stop and one-shot in the world's audio log.
#include <string>
#include <vector>

#include "platform/audio/AudioClip.h"
#include "platform/core/Assets.h"
#include "platform/core/Component.h"

namespace plat {

// Holds the clip's name rather than the asset; the name is empty when the source had no clip.
struct AudioEvent {
    uint64_t frame;
    Ref<Component> source;
    std::string clip;
    enum Kind { Play, Stop, OneShot } kind;
};

// Per-world record of what would have been heard.
struct AudioLog {
    std::vector<AudioEvent> events;
    float masterVolume = 1;
    bool Played(std::string_view clipName) const;
};

enum class AudioRolloff { Logarithmic, Linear, Custom };
// Pairs each enumerator with its text, so a new rolloff mode needs an entry here as well. The
// unnamed pointer only selects the overload by type.
constexpr auto EnumEntries(AudioRolloff*) {
    return std::array{std::pair{std::string_view("Logarithmic"), AudioRolloff::Logarithmic},
                      std::pair{std::string_view("Linear"), AudioRolloff::Linear},
                      std::pair{std::string_view("Custom"), AudioRolloff::Custom}};
}

class AudioSource : public Component {
public:
    AssetRef<AudioClip> clip;
    float volume = 1;
    // Playback speed by absolute value: 2 finishes a 3 s clip in 1.5 s, -1 runs the clock forward
    // like 1, and 0 holds it.
    float pitch = 1;
    bool loop = false;
    bool playOnAwake = true;
    bool mute = false;
    float spatialBlend = 0;
    float minDistance = 1;
    float maxDistance = 500;
    AudioRolloff rolloffMode = AudioRolloff::Logarithmic;
    float dopplerLevel = 1;

    void Play();
    void Stop();
    void PlayOneShot(const AssetRef<AudioClip>& oneShot, float volumeScale = 1);
    bool IsPlaying() const { return playing; }
    // Seconds into the clip, already scaled by pitch; back to 0 once playback ends.
    float PlaybackTime() const { return time; }

    void OnEnable() override;
    void OnDisable() override;
    void OnUpdate() override;

    // The strings are the names the fields are described under, so renaming one affects data that
    // uses it. The playing flag and time are runtime state and stay out.
    static void Describe(auto& t) {
        t.Field("clip", &AudioSource::clip);
        t.Field("volume", &AudioSource::volume);
        t.Field("pitch", &AudioSource::pitch);
        t.Field("loop", &AudioSource::loop);
        t.Field("playOnAwake", &AudioSource::playOnAwake);
        t.Field("mute", &AudioSource::mute);
        t.Field("spatialBlend", &AudioSource::spatialBlend);
        t.Field("minDistance", &AudioSource::minDistance);
        t.Field("maxDistance", &AudioSource::maxDistance);
        t.Field("rolloffMode", &AudioSource::rolloffMode);
        t.Field("dopplerLevel", &AudioSource::dopplerLevel);
        t.Method("Play", &AudioSource::Play);
        t.Method("Stop", &AudioSource::Stop);
    }

private:
    void Record(AudioEvent::Kind kind, const std::string& clipName);
    bool playing = false;
    // Is 0 whenever playing is false; each path that ends playback resets both together.
    float time = 0;
};

// The ear of the scene. The most recently enabled active listener hears.
class AudioListener : public Component {
public:
    void OnEnable() override;
    void OnDisable() override;
    // Null when no listener is active. When the newest one is inactive, the one enabled before it
    // is tried.
    static AudioListener* Active(World& world);
};

}  // namespace plat
