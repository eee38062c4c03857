/*
 * Hands four component types to the type registry, each under a fixed name; scene and template
 * files depend on these strings, so renaming one breaks existing files.
 */
#include "platform/net/NetTypes.h"

#include <nlohmann/json.hpp>

#include "platform/core/Reflection.h"
#include "platform/net/NetworkObject.h"
#include "platform/net/NetworkRunner.h"
#include "platform/net/NetworkTransform.h"

namespace plat::net {

void RegisterNetTypes(TypeRegistry& types) {
    types.Register<NetworkRunner>("NetworkRunner");
    types.Register<NetworkObject>("NetworkObject");
    types.Register<NetworkTransform>("NetworkTransform");
    types.Register<NetworkSceneManager>("NetworkSceneManager");
}

}  // namespace plat::net
