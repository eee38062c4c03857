#pragma once
// The account's inventory string: six "&"-joined fields: flashlight battery
// (whole percent, "0" for none), squirt guns, almond waters, greasy
// marshmallows, health kits and the player's health, e.g. "57&0&2&0&1&80".
#include <cstdint>
#include <optional>
#include <string_view>

namespace game {

// What an inventory string says, read with bounds checks: a missing or
// non-numeric field reads 0, counts are never negative, the battery is
// 0..100 (0: no flashlight).
struct InventoryFields {
    float battery = 0;
    int32_t squirtGuns = 0;
    int32_t almondWater = 0;
    int32_t marshmallows = 0;
    int32_t healthKits = 0;
    std::optional<int32_t> health;  // field 6, when the string has six fields and it reads

    static InventoryFields Parse(std::string_view text);
};

}  // namespace game
