#pragma once
// The idle screen: shown after `waitTime` seconds without a key or a mouse
// movement, hidden again by the next one. A time of 0 or less turns it off.
#include "platform/core/Component.h"
#include "platform/core/GameObject.h"

namespace game {

class Screensaver : public plat::Component {
public:
    // ---- scene values ----
    plat::Ref<plat::GameObject> screensaver;
    float waitTime = 120;

    // ---- state ----
    float timer = 0;
    bool screensaverEnabled = false;

    // Reads the stored time again and starts counting from it.
    void Restart();

    void OnStart() override { Restart(); }
    void OnUpdate() override;

    static void Describe(auto& t) {
        t.Field("screensaver", &Screensaver::screensaver).Field("waitTime", &Screensaver::waitTime);
    }
};

}  // namespace game
