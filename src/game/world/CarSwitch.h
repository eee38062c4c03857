#pragma once
// A showcase of several cars: the camera follows the first and only that one
// takes the controls.
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Reflection.h"
#include "platform/core/Transform.h"

namespace game {

class CarSwitch : public plat::Component {
public:
    std::vector<plat::Ref<plat::Transform>> Cars;
    plat::Ref<plat::Transform> MyCamera;
    void CurrentCarActive(int current);
    void OnStart() override { CurrentCarActive(0); }
    static void Describe(auto& t) {
        t.Field("Cars", &CarSwitch::Cars).Field("MyCamera", &CarSwitch::MyCamera);
        t.Method("CurrentCarActive", &CarSwitch::CurrentCarActive);
    }
};

}  // namespace game
