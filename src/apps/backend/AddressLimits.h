#pragma once
// Counters per client address in fixed windows: how many requests, wrong
// passwords and wrong reset codes one address may send. Kept in memory and
// bounded: when the table is full, windows that have ended are dropped, and
// when none has, a new address shares one overflow counter.
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

namespace backend {

class AddressLimits {
public:
    struct Rule {
        int32_t allowed;        // per window
        int64_t windowSeconds;
    };
    AddressLimits(Rule rule, size_t maxAddresses = 4096) : rule(rule), maxAddresses(maxAddresses) {}

    // Counts one use by the address at `now`; false when the window's
    // allowance is already spent (the use is not counted then).
    bool Take(std::string_view address, int64_t now);
    // Whether the address has spent its allowance, without counting.
    bool Spent(std::string_view address, int64_t now) const;

private:
    struct Window {
        int64_t start = 0;
        int32_t used = 0;
    };
    Window& WindowOf(std::string_view address, int64_t now);
    void DropEnded(int64_t now);

    Rule rule;
    size_t maxAddresses;
    std::unordered_map<std::string, Window> windows;
    Window overflow;
};

}  // namespace backend
