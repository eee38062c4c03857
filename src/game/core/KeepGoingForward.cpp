/*
 * Advances the object by frame time, so a 0.5 second frame moves it 1 unit.
 */
#include "game/core/KeepGoingForward.h"

#include "platform/core/Time.h"
#include "platform/core/Transform.h"

namespace game {

void KeepGoingForward::OnUpdate() {
    plat::Transform& me = GetTransform();
    me.SetPosition(me.Position() + me.Forward() * (2.0f * GetTime().DeltaTime()));
}

}  // namespace game
