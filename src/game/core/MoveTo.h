#pragma once
// Moves its object to one of a list of world positions; bound to interface
// controls.
#include <vector>

#include "platform/core/Component.h"
#include "platform/math/Vector.h"

namespace game {

class MoveTo : public plat::Component {
public:
    std::vector<plat::Vector3> poses;  // scene value

    // An index outside the list does nothing.
    void MoveToPos(int which);

    static void Describe(auto& t) {
        t.Field("poses", &MoveTo::poses);
        t.Method("MoveToPos", &MoveTo::MoveToPos);
    }
};

}  // namespace game
