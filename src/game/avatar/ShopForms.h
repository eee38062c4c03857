#pragma once
// The shop's form values and the replies it reads, without any effect.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/avatar/Skin.h"

namespace game {

// The equipped slots with the entry put where it goes: a knife in slot 1, a
// flashlight in 2, a car in 3, a squirt gun in 4, a wall mask in 5; a list
// too short for the slot grows (by two past it) with empty slots.
std::vector<std::string> SlotsWithEntry(std::vector<std::string> slots, const Skin& entry);

// Every slot followed by "&".
std::string EquippedSkinsField(const std::vector<std::string>& slots);

struct SkinSync {
    std::vector<std::string> equipped;  // empty slots after the last filled one dropped
    std::vector<std::string> bought;
};

// "Success!|equipped&...|bought&..."; none when a list is missing.
std::optional<SkinSync> ReadSkinSync(std::string_view reply);
// "Success!|" and the new emote list string; none when it is missing.
std::optional<std::string> ReadEmoteReply(std::string_view reply);

}  // namespace game
