#pragma once
// Every component type that scene data can name: the platform's and the game's.
namespace plat {
class TypeRegistry;
}

namespace game {
const plat::TypeRegistry& GameTypes();
}  // namespace game
