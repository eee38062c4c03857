/*
 * Plays a world's sounds through OpenAL, as a system that works at the end of each frame. It reads
 * new entries from the world's AudioLog, turns clips into cached buffers and gives each sound a
 * voice, which is an OpenAL source tied to an AudioSource. A second sweep then makes the voices
 * follow their sources or frees them. Each source has at most one main voice, for Play, and may
 * have further voices for one-shots. Without an output device the system stays registered but does
 * nothing.
 */
#include "platform/desktop/AlAudio.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "platform/audio/AudioSource.h"
#include "platform/core/World.h"
#include "platform/desktop/Codecs.h"

namespace plat::desktop {

namespace {
// When this many voices are busy, further sounds are dropped.
constexpr size_t kMaxVoices = 32;
}

AlAudio::AlAudio(World& w) : world(w) {
    // Must come before AddSystem, which sorts by this value.
    order = 50;
    ALCdevice* dev = alcOpenDevice(nullptr);
    if (dev) {
        ALCcontext* ctx = alcCreateContext(dev, nullptr);
        // The device and context are stored together or not at all, so a non-null context stands
        // for both.
        if (ctx && alcMakeContextCurrent(ctx)) {
            device = dev;
            context = ctx;
        } else {
            if (ctx) alcDestroyContext(ctx);
            alcCloseDevice(dev);
        }
    }
    if (!context) world.GetLog().Info("No sound output device; playing silently");
    world.AddSystem(this);
}

AlAudio::~AlAudio() {
    world.RemoveSystem(this);
    // Sources go before buffers, because OpenAL refuses to delete a buffer still attached to a
    // source. The context must outlive both.
    for (auto& v : voices) alDeleteSources(1, &v.source);
    for (auto& [path, b] : buffers)
        if (b) alDeleteBuffers(1, &b);
    if (context) {
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(static_cast<ALCcontext*>(context));
        alcCloseDevice(static_cast<ALCdevice*>(device));
    }
}

// Gain by distance. With minDistance 1 and maxDistance 10, a distance of 4 gives 0.25 logarithmic
// and about 0.67 linear; at 50 the logarithmic curve holds at 0.1 while the linear one is 0. The
// lower bound on lo prevents a division by zero.
float AlAudio::Attenuation(const AudioSource& s, float d) {
    float lo = std::max(s.minDistance, 1e-4f), hi = std::max(s.maxDistance, lo);
    if (d <= lo) return 1;
    switch (s.rolloffMode) {
        case AudioRolloff::Logarithmic: return lo / std::min(d, hi);
        case AudioRolloff::Linear:
        case AudioRolloff::Custom: return hi > lo ? std::clamp(1 - (d - lo) / (hi - lo), 0.0f, 1.0f) : 0.0f;
    }
    return 1;
}

// Returns the cached buffer for the clip's path, decoding it on first use. A failure is cached as
// 0, so it is logged once and not tried again. The name is remembered too, for BufferForName.
unsigned AlAudio::BufferFor(const AudioClip& clip) {
    pathsByName.emplace(clip.name, clip.path);
    auto it = buffers.find(clip.path);
    if (it != buffers.end()) return it->second;
    unsigned buffer = 0;
    PcmSound pcm;
    auto bytes = world.GetAssets().ReadText(clip.path);
    if (bytes && DecodeSound({reinterpret_cast<const uint8_t*>(bytes->data()), bytes->size()}, pcm) &&
        (pcm.channels == 1 || pcm.channels == 2)) {
        alGenBuffers(1, &buffer);
        alBufferData(buffer, pcm.channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16, pcm.samples.data(),
                     static_cast<ALsizei>(pcm.samples.size() * sizeof(int16_t)), pcm.frequency);
    } else {
        world.GetLog().Warn("Sound " + clip.path + " cannot be played");
    }
    buffers.emplace(clip.path, buffer);
    return buffer;
}

unsigned AlAudio::BufferForName(const std::string& name) {
    auto it = pathsByName.find(name);
    if (it == pathsByName.end()) {
        // A clip no source holds: find its file in the content folder once.
        std::string found;
        std::error_code ec;
        for (auto& e : std::filesystem::recursive_directory_iterator(world.GetAssets().ContentDir(), ec)) {
            auto ext = e.path().extension().string();
            if ((ext == ".wav" || ext == ".ogg") && e.path().stem() == name) {
                found = std::filesystem::relative(e.path(), world.GetAssets().ContentDir()).string();
                break;
            }
        }
        // An empty path is stored when nothing matched, which spares later calls another walk
        // through the folder.
        it = pathsByName.emplace(name, found).first;
    }
    if (it->second.empty()) return 0;
    AudioClip clip;
    clip.name = name;
    clip.path = it->second;
    return BufferFor(clip);
}

// Reuses a voice without an owner, or a one-shot that has finished, before making a new one. A
// stopped main voice is left to the sweep in OnEndOfFrame. The pointer is good only until the next
// Acquire, which may grow the vector.
AlAudio::Voice* AlAudio::Acquire(AudioSource& owner, bool main) {
    for (auto& v : voices) {
        ALint state = AL_STOPPED;
        alGetSourcei(v.source, AL_SOURCE_STATE, &state);
        if (!v.owner || (state == AL_STOPPED && !v.main)) {
            v.owner = &owner;
            v.main = main;
            v.scale = 1;
            return &v;
        }
    }
    if (voices.size() >= kMaxVoices) return nullptr;
    Voice v;
    alGenSources(1, &v.source);
    // Attenuation already puts distance into the gain; OpenAL's own rolloff would apply it twice.
    alSourcef(v.source, AL_ROLLOFF_FACTOR, 0);
    v.owner = &owner;
    v.main = main;
    voices.push_back(v);
    return &voices.back();
}

void AlAudio::Stop(Voice& v) {
    alSourceStop(v.source);
    // A buffer can be detached only once the source has stopped. The null owner then marks the
    // voice as free.
    alSourcei(v.source, AL_BUFFER, 0);
    v.owner = nullptr;
    v.main = false;
}

void AlAudio::Update(Voice& v, AudioSource& s, Vector3 listener) {
    Vector3 p = s.GetTransform().Position();
    Vector3& last = lastPositions[&s];
    float dt = world.GetTime().DeltaTime();
    Vector3 velocity = dt > 0 ? (p - last) / dt * s.dopplerLevel : Vector3{};
    last = p;
    // The blend acts as a switch at 0.5, not as a mix.
    bool spatial = s.spatialBlend >= 0.5f;
    float gain = s.mute ? 0.0f : s.volume * v.scale;
    if (spatial) gain *= Attenuation(s, (p - listener).Magnitude());
    alSourcef(v.source, AL_GAIN, std::max(gain, 0.0f));
    // OpenAL needs a positive pitch, so the sign is dropped: -1.5 plays as 1.5.
    alSourcef(v.source, AL_PITCH, std::clamp(std::fabs(s.pitch), 0.01f, 4.0f));
    if (v.main) alSourcei(v.source, AL_LOOPING, s.loop ? AL_TRUE : AL_FALSE);
    // A non-spatial sound sits at the origin relative to the listener, so it does not pan as the
    // listener moves.
    alSourcei(v.source, AL_SOURCE_RELATIVE, spatial ? AL_FALSE : AL_TRUE);
    if (spatial) {
        // OpenAL's axes are right-handed, so z is negated here, in the velocity and in the
        // listener's pose; all must agree.
        alSource3f(v.source, AL_POSITION, p.x, p.y, -p.z);
        alSource3f(v.source, AL_VELOCITY, velocity.x, velocity.y, -velocity.z);
    } else {
        alSource3f(v.source, AL_POSITION, 0, 0, 0);
        alSource3f(v.source, AL_VELOCITY, 0, 0, 0);
    }
}

void AlAudio::OnEndOfFrame() {
    if (!context) return;
    // The current context is shared by the whole process, and another world's AlAudio may have set
    // its own.
    alcMakeContextCurrent(static_cast<ALCcontext*>(context));
    auto& log = world.State<AudioLog>();
    AudioListener* listener = AudioListener::Active(world);
    // No active listener: no sound.
    alListenerf(AL_GAIN, listener ? std::clamp(log.masterVolume, 0.0f, 1.0f) : 0.0f);
    Vector3 ear;
    if (listener) {
        const Transform& t = listener->GetTransform();
        ear = t.Position();
        Vector3 f = t.Forward(), u = t.Up();
        float orientation[6] = {f.x, f.y, -f.z, u.x, u.y, -u.z};
        alListener3f(AL_POSITION, ear.x, ear.y, -ear.z);
        alListenerfv(AL_ORIENTATION, orientation);
    }

    // This frame's plays, stops and one-shots.
    if (eventsSeen > log.events.size()) eventsSeen = 0;  // the log was cleared
    // The cursor persists between frames, so each event is handled once.
    for (; eventsSeen < log.events.size(); ++eventsSeen) {
        const AudioEvent& e = log.events[eventsSeen];
        auto* s = dynamic_cast<AudioSource*>(e.source.Get());
        if (!s) continue;
        if (e.kind == AudioEvent::Stop || e.kind == AudioEvent::Play) {
            // A new Play also cuts off whatever the source was playing, one-shots included.
            for (auto& v : voices)
                if (v.owner.Get() == s) Stop(v);
        }
        if (e.kind == AudioEvent::Stop) continue;
        unsigned buffer = e.kind == AudioEvent::Play ? (s->clip ? BufferFor(*s->clip) : 0) : BufferForName(e.clip);
        if (!buffer) continue;
        Voice* v = Acquire(*s, e.kind == AudioEvent::Play);
        if (!v) continue;
        // Clears a loop flag left by the voice's previous use; Update turns it on again for main
        // voices only.
        alSourcei(v->source, AL_LOOPING, AL_FALSE);
        alSourcei(v->source, AL_BUFFER, static_cast<ALint>(buffer));
        // Gain, pitch and position are set before playback, so the first samples are already
        // right.
        Update(*v, *s, ear);
        alSourcePlay(v->source);
    }

    // Every voice follows its source; a source that stopped or went away stops its voices.
    for (auto& v : voices) {
        if (!v.owner) continue;
        auto* s = dynamic_cast<AudioSource*>(v.owner.Get());
        if (!s || !s->IsActiveAndEnabled() || (v.main && !s->IsPlaying())) {
            Stop(v);
            continue;
        }
        ALint state = AL_STOPPED;
        alGetSourcei(v.source, AL_SOURCE_STATE, &state);
        if (state == AL_STOPPED && !v.main) {
            Stop(v);
            continue;
        }
        Update(v, *s, ear);
    }
    if (log.events.size() > 4096 && eventsSeen == log.events.size()) {
        log.events.clear();
        eventsSeen = 0;
    }
    // Entries are keyed by address, so they are dropped with the source's last voice, before
    // another object could inherit a stale position.
    std::erase_if(lastPositions, [&](auto& kv) {
        return std::none_of(voices.begin(), voices.end(), [&](const Voice& v) { return v.owner.Get() == kv.first; });
    });
}

}  // namespace plat::desktop
