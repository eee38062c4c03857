#pragma once
// Constant movement along one of the object's own axes.
#include <array>
#include <cstdint>
#include <string_view>
#include <utility>

#include "platform/core/Component.h"
#include "platform/math/Vector.h"

namespace game {

enum class Dir : int32_t { x = 0, y = 1, z = 2 };
constexpr auto EnumEntries(Dir*) {
    return std::array{std::pair{std::string_view("x"), Dir::x}, std::pair{std::string_view("y"), Dir::y},
                      std::pair{std::string_view("z"), Dir::z}};
}
// x = right, y = up, z = forward.
plat::Vector3 AxisOf(Dir direction);

class SimpleMove : public plat::Component {
public:
    Dir direction = Dir::x;
    float speed = 0;  // units per second

    void SetSpeed(float newSpeed) { speed = newSpeed; }
    void OnUpdate() override;

    static void Describe(auto& t) {
        t.Field("direction", &SimpleMove::direction).Field("speed", &SimpleMove::speed);
        t.Method("SetSpeed", &SimpleMove::SetSpeed);
    }
};

}  // namespace game
