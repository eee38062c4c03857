/*
 * Turns the account's inventory text into numbers, replacing unreadable or out-of-range values
 * instead of failing.
 */
#include "game/world/InventoryFields.h"

#include <algorithm>
#include <cmath>

#include "game/account/ReplyText.h"
#include "platform/core/Format.h"

namespace game {

InventoryFields InventoryFields::Parse(std::string_view text) {
    const ReplyFields fields(text, '&');
    auto count = [&fields](size_t index) { return std::max(0, fields.Int(index).value_or(0)); };
    InventoryFields f;
    // NaN is refused first because clamp would let it through; 130 becomes 100 and -5 becomes 0.
    if (auto battery = plat::ParseFloat(fields[0]); battery && !std::isnan(*battery))
        f.battery = std::clamp(*battery, 0.0f, 100.0f);
    f.squirtGuns = count(1);
    f.almondWater = count(2);
    f.marshmallows = count(3);
    f.healthKits = count(4);
    if (fields.Count() >= 6) f.health = fields.Int(5);
    return f;
}

}  // namespace game
