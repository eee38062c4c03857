/*
 * Keeps one use counter per address in a table of limited size: Take finds or creates the window
 * and counts, Spent only looks.
 */
#include "apps/backend/AddressLimits.h"

namespace backend {

void AddressLimits::DropEnded(int64_t now) {
    std::erase_if(windows, [&](const auto& entry) { return now - entry.second.start >= rule.windowSeconds; });
}

AddressLimits::Window& AddressLimits::WindowOf(std::string_view address, int64_t now) {
    auto it = windows.find(std::string(address));
    if (it == windows.end()) {
        // Ended windows are swept only when a new address meets a full table, so ordinary calls
        // skip the scan.
        if (windows.size() >= maxAddresses) DropEnded(now);
        if (windows.size() >= maxAddresses) return overflow;
        it = windows.emplace(std::string(address), Window{now, 0}).first;
    }
    return it->second;
}

bool AddressLimits::Take(std::string_view address, int64_t now) {
    Window& w = WindowOf(address, now);
    // A clock set back also restarts the window, which otherwise could stay spent far too long.
    if (now - w.start >= rule.windowSeconds || now < w.start) w = Window{now, 0};
    if (w.used >= rule.allowed) return false;
    ++w.used;
    return true;
}

bool AddressLimits::Spent(std::string_view address, int64_t now) const {
    auto it = windows.find(std::string(address));
    if (it == windows.end()) return false;
    const Window& w = it->second;
    return now - w.start < rule.windowSeconds && now >= w.start && w.used >= rule.allowed;
}

}  // namespace backend
