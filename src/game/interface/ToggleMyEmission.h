#pragma once
// A lamp switch: the renderer's glow and its light go on and off together.
#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/Ref.h"
#include "platform/math/Color.h"

namespace game {

class ToggleMyEmission : public plat::Component {
public:
    plat::Color turnedOnColor;
    plat::Ref<plat::GameObject> light;

    void ToggleEmission();

    static void Describe(auto& t) {
        t.Field("turnedOnColor", &ToggleMyEmission::turnedOnColor).Field("light", &ToggleMyEmission::light);
        t.Method("ToggleEmission", &ToggleMyEmission::ToggleEmission);
    }
};

}  // namespace game
