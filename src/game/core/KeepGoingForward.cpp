#include "game/core/KeepGoingForward.h"

#include "platform/core/Transform.h"
#include "platform/core/World.h"

namespace game {

void KeepGoingForward::OnUpdate() {
    plat::Transform& me = GetTransform();
    me.SetPosition(me.Position() + me.Forward() * (2.0f * GetWorld().GetTime().DeltaTime()));
}

}  // namespace game
