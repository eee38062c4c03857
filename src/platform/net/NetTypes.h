#pragma once
// The session engine's component types, for scene and template files.
namespace plat {
class TypeRegistry;
}

namespace plat::net {

// Registers NetworkRunner, NetworkObject, NetworkTransform and
// NetworkSceneManager under those names.
void RegisterNetTypes(TypeRegistry& types);

}  // namespace plat::net
