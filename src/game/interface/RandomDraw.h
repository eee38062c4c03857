#pragma once
// Random draws that always end: an index is drawn from the entries that
// qualify, never by drawing again until one does.
#include <cstddef>
#include <optional>
#include <vector>

#include "platform/core/Random.h"

namespace game {

// A uniform index of [0, count) for which `admissible` holds; none when no
// entry qualifies.
template <class Pred>
std::optional<std::size_t> DrawAdmissible(plat::Random& random, std::size_t count, Pred admissible) {
    std::vector<std::size_t> pool;
    for (std::size_t i = 0; i < count; ++i)
        if (admissible(i)) pool.push_back(i);
    if (pool.empty()) return std::nullopt;
    return pool[static_cast<std::size_t>(random.RangeInt(0, static_cast<int>(pool.size()) - 1))];
}

}  // namespace game
