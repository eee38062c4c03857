#include "game/core/CommonVars.h"

#include "platform/core/World.h"

namespace game {

CommonVars& CommonVars::Get() { return plat::PeerState<CommonVars>(); }

}  // namespace game
