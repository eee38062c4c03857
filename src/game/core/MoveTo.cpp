/*
 * Moves the object to the listed position at an index, after checking its range.
 */
#include "game/core/MoveTo.h"

#include "platform/core/Transform.h"

namespace game {

void MoveTo::MoveToPos(int which) {
    if (which < 0 || static_cast<size_t>(which) >= poses.size()) return;
    GetTransform().SetPosition(poses[static_cast<size_t>(which)]);
}

}  // namespace game
