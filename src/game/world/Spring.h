#pragma once
// A car model's suspension springs: each pair of ends looks at the other.
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Reflection.h"
#include "platform/core/Transform.h"

namespace game {

struct LookObjectsClass {
    plat::Ref<plat::Transform> SpringUp, SpringDown;
    static void Describe(auto& s) { s.Field("SpringUp", &LookObjectsClass::SpringUp).Field("SpringDown", &LookObjectsClass::SpringDown); }
};

class Spring : public plat::Component {
public:
    std::vector<LookObjectsClass> SpringsObject;
    void OnUpdate() override;
    static void Describe(auto& t) { t.Field("SpringsObject", &Spring::SpringsObject); }
};

}  // namespace game
