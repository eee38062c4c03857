/*
 * Turns the comma-separated avatar text into fields and back, and colour names into colours. Parse
 * and Format both walk kFields, so its order is the text format: moving an entry changes the
 * meaning of strings already stored.
 */
#include "game/avatar/AvatarString.h"

#include <array>
#include <utility>

namespace game {

namespace {

// The fields of an avatar string, in their order in the text.
constexpr std::array<std::string AvatarString::*, 7> kFields = {
    &AvatarString::body, &AvatarString::visor, &AvatarString::suit, &AvatarString::gloves,
    &AvatarString::belt, &AvatarString::shoes, &AvatarString::logo};

}  // namespace

bool AvatarString::IsAvatarString(std::string_view text) {
    // A comma beyond the first kMaxLength characters does not count, which agrees with what Parse
    // reads.
    return text.substr(0, kMaxLength).find(',') != std::string_view::npos;
}

AvatarString AvatarString::Parse(std::string_view text) {
    AvatarString out;  // the default's fields
    text = text.substr(0, kMaxLength);
    if (!IsAvatarString(text)) return out;
    size_t start = 0;
    for (auto field : kFields) {
        // "F,,blue" gives body F, keeps the default red visor and sets a blue suit; start is then
        // 8, past the size of 7, and the other fields stay default. A trailing comma leaves start
        // equal to the size, which substr still accepts.
        if (start > text.size()) break;
        const size_t comma = text.find(',', start);
        const size_t end = comma == std::string_view::npos ? text.size() : comma;
        const std::string_view value = text.substr(start, end - start);
        if (!value.empty()) out.*field = std::string(value);
        start = end + 1;
    }
    return out;
}

std::string AvatarString::Format() const {
    std::string out = this->*kFields[0];
    // The member access binds tighter than the plus, so each step appends a comma and one field.
    for (size_t i = 1; i < kFields.size(); ++i) out += ',' + this->*kFields[i];
    return out;
}

plat::Color ColorFromName(std::string_view name) {
    static constexpr std::pair<std::string_view, plat::Color> kNames[] = {
        {"green", {0, 1, 0, 1}},
        {"yellow", {1, 0.92156863f, 0.015686275f, 1}},
        {"red", {1, 0, 0, 1}},
        {"cyan", {0, 1, 1, 1}},
        {"black", {0, 0, 0, 1}},
        {"magenta", {1, 0, 1, 1}},
        {"blue", {0, 0, 1, 1}},
        {"grey", {0.5f, 0.5f, 0.5f, 1}},
        {"gray", {0.5f, 0.5f, 0.5f, 1}},
        {"white", {1, 1, 1, 1}},
    };
    for (const auto& [key, colour] : kNames)
        if (key == name) return colour;
    return {0, 0, 0, 1};
}

}  // namespace game
