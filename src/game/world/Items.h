#pragma once
// The kinds of world items and inventory entries.
#include <cstdint>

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

}  // namespace game
