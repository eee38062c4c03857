/*
 * Hands out the one CommonVars that plat::PeerState keeps per peer.
 */
#include "game/core/CommonVars.h"

#include "platform/core/StateStore.h"

namespace game {

CommonVars& CommonVars::Get() { return plat::PeerState<CommonVars>(); }

}  // namespace game
