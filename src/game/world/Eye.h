#pragma once
// The HUD eye: what the world is doing to the local player. Every player
// object carries one; only the local player's eye acts.
#include <cstdint>

#include "game/world/EyeState.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Component.h"
#include "platform/core/Event.h"
#include "platform/net/NetworkObject.h"

namespace game {

class Eye : public plat::Component {
public:
    // Template clips: the hunt loop, the cooldown loop, the end of a hunt.
    plat::AssetRef<plat::AudioClip> pursuit, cooldown, escaped;
    plat::Ref<plat::net::NetworkObject> netObject;
    plat::Ref<plat::AudioSource> stateMusic;  // the local player's: the screensaver's source
    EyeState currentState = EyeState::Normal;

    // The object whose audio source plays the local player's state music.
    static constexpr const char* kScreensaverObject = "Screensaver";

    void Be(EyeState what);

    // Puts itself on the player of its object and answers its Be calls.
    void OnCreate() override;
    void OnStart() override;

    static void Describe(auto& t) {
        t.Field("pursuit", &Eye::pursuit).Field("cooldown", &Eye::cooldown).Field("escaped", &Eye::escaped);
    }

private:
    plat::Subscription beToken;
    bool Mine() const;
    void FindStateMusic();
    void StopMusic();
    void Loop(const plat::AssetRef<plat::AudioClip>& clip);
};

}  // namespace game
