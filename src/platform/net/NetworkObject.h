#pragma once
// Marks an object shared with the other peers of a session.
#include "platform/core/Component.h"

namespace plat::net {

class NetworkObject : public Component {};

}  // namespace plat::net
