/*
 * Fixes the number of each kind of item and pairs it with its name. EnumEntries never reads its
 * parameter; the pointer type is there so that overload resolution can pick the table by enum
 * type.
 */
#pragma once
// The kinds of world items and inventory entries.
#include <array>
#include <cstdint>
#include <string_view>
#include <utility>

namespace game {

enum class Items : int32_t {
    Fists = 0,
    Knife = 1,
    Flashlight = 2,
    AlmondWater = 3,
    GreasyMarshmallows = 4,
    RealityFresheners = 5,
    LuckyOMilk = 6,
    SquirtGun = 7,
    MemoryJar = 8,
    OfficeTerminal = 9,
    InvoluntarilyPortableRadio = 10,
    HealthKit = 11,
    ParticleEffect = 12,
    Door = 13,
    NoClipPoint = 14,
    Chips = 15,
    Vehicle = 16,
};

// Names for scene and template files.
constexpr auto EnumEntries(Items*) {
    using enum Items;
    // The size must match the list. With 18 as the size and 17 rows, the last entry would be
    // value-initialized to an empty name paired with Fists, because Fists is 0; too many rows do
    // not compile.
    return std::array<std::pair<std::string_view, Items>, 17>{{
        {"Fists", Fists},
        {"Knife", Knife},
        {"Flashlight", Flashlight},
        {"AlmondWater", AlmondWater},
        {"GreasyMarshmallows", GreasyMarshmallows},
        {"RealityFresheners", RealityFresheners},
        {"LuckyOMilk", LuckyOMilk},
        {"SquirtGun", SquirtGun},
        {"MemoryJar", MemoryJar},
        {"OfficeTerminal", OfficeTerminal},
        {"InvoluntarilyPortableRadio", InvoluntarilyPortableRadio},
        {"HealthKit", HealthKit},
        {"ParticleEffect", ParticleEffect},
        {"Door", Door},
        {"NoClipPoint", NoClipPoint},
        {"Chips", Chips},
        {"Vehicle", Vehicle},
    }};
}

}  // namespace game
