#pragma once
// Registers the physics components under their scene-data names.
#include "platform/core/Reflection.h"

namespace plat {

void RegisterPhysicsTypes(TypeRegistry& types);

}  // namespace plat
