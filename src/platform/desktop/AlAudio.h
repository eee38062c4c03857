#pragma once
// Sound output through OpenAL. Every frame, after the late updates, each
// audio source's state (playing, clip, volume, pitch, loop, 3-D settings)
// goes to a voice from a pool, and the plays, stops and one-shots of the
// frame start and end voices. Distance attenuation is ours (OpenAL's
// roll-off is off), so the roll-off modes match the headless rules; the
// active listener's pose and the master volume drive the OpenAL listener.
// Positions are sent as (x, y, -z): OpenAL is right-handed.
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/WorldSystem.h"
#include "platform/math/Vector.h"

namespace plat {
class AudioSource;
struct AudioClip;
}  // namespace plat

namespace plat::desktop {

class AlAudio : public WorldSystem {
public:
    explicit AlAudio(World& world);
    ~AlAudio() override;
    AlAudio(const AlAudio&) = delete;
    AlAudio& operator=(const AlAudio&) = delete;

    // False when no output device could be opened: sources still keep time.
    bool HasDevice() const { return context != nullptr; }
    void OnEndOfFrame() override;

    // Gain of a source at a distance, by its roll-off mode (1 inside minDistance).
    static float Attenuation(const AudioSource& source, float distance);

private:
    struct Voice {
        unsigned source = 0;
        Ref<Component> owner;
        bool main = false;
        float scale = 1;
    };
    unsigned BufferFor(const AudioClip& clip);
    unsigned BufferForName(const std::string& clipName);
    Voice* Acquire(AudioSource& owner, bool main);
    void Update(Voice& v, AudioSource& s, Vector3 listener);
    void Stop(Voice& v);

    World& world;
    void* device = nullptr;
    void* context = nullptr;
    std::vector<Voice> voices;
    std::unordered_map<std::string, unsigned> buffers;  // by clip path
    std::map<std::string, std::string> pathsByName;     // clip names seen, for one-shots
    std::unordered_map<const Component*, Vector3> lastPositions;
    size_t eventsSeen = 0;
};

}  // namespace plat::desktop
