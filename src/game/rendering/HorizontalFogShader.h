#pragma once
// What the two fog features share: the name they look the fog shader up by.
#include <string_view>

namespace game {

inline constexpr std::string_view kHorizontalFogShaderName = "HorizontalFog";

}  // namespace game
