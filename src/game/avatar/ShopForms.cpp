/*
 * Places entries in the slot list and converts between such lists and the backend's text, working
 * only on its arguments.
 */
#include "game/avatar/ShopForms.h"

#include "game/account/ReplyText.h"

namespace game {

namespace {

void Put(std::vector<std::string>& slots, size_t slot, const std::string& name) {
    // For slot 1, an empty list grows to three slots, with 0 and 2 left empty.
    if (slots.size() <= slot) slots.resize(slot + 2);
    slots[slot] = name;
}

}  // namespace

// The tests are independent, so an entry that fits several fills several slots.
std::vector<std::string> SlotsWithEntry(std::vector<std::string> slots, const Skin& entry) {
    if (entry.Has("Knife")) Put(slots, 1, entry.name);
    if (entry.Has("Flashlight")) Put(slots, 2, entry.name);
    if (entry.car) Put(slots, 3, entry.name);
    if (entry.Has("Squirt Gun")) Put(slots, 4, entry.name);
    if (entry.Has("Wall Mask")) Put(slots, 5, entry.name);
    return slots;
}

std::string EquippedSkinsField(const std::vector<std::string>& slots) {
    std::string text;
    // Empty slots keep their separator, so positions survive: "a", "" and "c" become "a&&c&".
    for (const std::string& slot : slots) text += slot + "&";
    return text;
}

std::optional<SkinSync> ReadSkinSync(std::string_view reply) {
    ReplyFields f(reply);
    if (f.Count() < 3) return std::nullopt;
    SkinSync sync;
    // Only trailing empty slots are dropped below; inner ones stay because the position is the
    // slot number.
    sync.equipped = SplitKeepCopy(f[1], '&');
    while (!sync.equipped.empty() && sync.equipped.back().empty()) sync.equipped.pop_back();
    sync.bought = SplitKeepCopy(f[2], '&');
    return sync;
}

std::optional<std::string> ReadEmoteReply(std::string_view reply) {
    ReplyFields f(reply);
    if (f.Count() < 2) return std::nullopt;
    return std::string(f[1]);
}

}  // namespace game
