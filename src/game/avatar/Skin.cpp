/*
 * Resolves emote numbers to names and splits the stored emote text into owned and equipped lists.
 * Parse cuts the text at the "&" signs and passes each part through Names, and Owns and Equips
 * then search those lists for an exact name.
 */
#include "game/avatar/Skin.h"

#include <algorithm>
#include <array>

#include "game/account/ReplyText.h"

namespace game {

namespace {

constexpr std::array<std::string_view, 14> kEmoteNames = {"Wave",  "Yes",   "Point", "Disappointed", "IDK",
                                                          "Angry", "Bow",   "Excited", "No",         "Happy",
                                                          "Punch", "Salute", "Threatening", "Kiss"};

std::vector<std::string> Names(std::string_view list) {
    std::vector<std::string> names;
    for (std::string_view name : SplitKeep(list, ','))
        if (!name.empty()) names.emplace_back(name);
    return names;
}

bool Holds(const std::vector<std::string>& names, std::string_view name) {
    return !name.empty() && std::find(names.begin(), names.end(), name) != names.end();
}

}  // namespace

std::string_view EmoteName(int32_t number) {
    // The range is tested before the cast, so 0 or 15 gives an empty view and never an index
    // outside the table.
    if (number < 1 || number > static_cast<int32_t>(kEmoteNames.size())) return {};
    return kEmoteNames[static_cast<size_t>(number - 1)];
}

EmoteList EmoteList::Parse(std::string_view text) {
    EmoteList list;
    const size_t amp = text.find('&');
    // Without "&" amp is npos, and substr then takes the whole text: "Wave,Yes" is two owned
    // names.
    list.owned = Names(text.substr(0, amp));
    if (amp == std::string_view::npos) return list;
    std::string_view rest = text.substr(amp + 1);
    list.equipped = Names(rest.substr(0, rest.find('&')));
    return list;
}

bool EmoteList::Owns(std::string_view name) const { return Holds(owned, name); }
bool EmoteList::Equips(std::string_view name) const { return Holds(equipped, name); }

}  // namespace game
