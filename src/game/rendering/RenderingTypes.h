#pragma once
// The rendering features' types: the mirror component, the two fog
// renderer features that the pipeline asset can list, and the fog volume
// component that volume profiles can hold.
namespace plat {
class TypeRegistry;
}

namespace game {
void RegisterRenderingTypes(plat::TypeRegistry& types);
}  // namespace game
