#pragma once
// One peer in one session. The session engine fills this in; until then it
// only marks the object that carries the runner.
#include "platform/core/Component.h"

namespace plat::net {

class NetworkRunner : public Component {};

}  // namespace plat::net
