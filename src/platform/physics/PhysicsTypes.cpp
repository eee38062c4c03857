/*
 * Binds physics component classes to string keys in the caller's TypeRegistry; the key is a
 * literal of its own, so renaming a C++ class does not change the registered name until the
 * literal changes too.
 */
#include "platform/physics/PhysicsTypes.h"

#include <nlohmann/json.hpp>

#include "platform/physics/CharacterController.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/WheelCollider.h"

namespace plat {

void RegisterPhysicsTypes(TypeRegistry& types) {
    types.Register<BoxCollider>("BoxCollider");
    types.Register<SphereCollider>("SphereCollider");
    types.Register<CapsuleCollider>("CapsuleCollider");
    types.Register<MeshCollider>("MeshCollider");
    types.Register<Rigidbody>("Rigidbody");
    types.Register<CharacterController>("CharacterController");
    types.Register<WheelCollider>("WheelCollider");
}

}  // namespace plat
