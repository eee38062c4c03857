#pragma once
namespace plat {
class TypeRegistry;
// Registers every component type the platform offers to scene data.
void RegisterPlatformTypes(TypeRegistry& types);
}  // namespace plat
