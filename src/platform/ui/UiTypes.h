#pragma once
// Registers every UI component type under its scene-data name.
namespace plat {
class TypeRegistry;
}

namespace plat::ui {

void RegisterUiTypes(TypeRegistry& types);

}  // namespace plat::ui
