#pragma once
// The avatar string: what a player wears, seven ","-separated fields: body
// ("F" female, anything else male), visor, suit, gloves, belt and shoes
// colour names, and the logo's name, e.g. "M,red,yellow,black,black,black,brasquell".
// Kept in slot 0 of the account's equipped skins and carried by the
// networked `Player.avatar`.
#include <string>
#include <string_view>

#include "platform/math/Color.h"

namespace game {

struct AvatarString {
    // Worn by everyone who has not made a character yet, and the source of
    // every field that a short string lacks.
    static constexpr std::string_view kDefault = "M,red,yellow,black,black,black,brasquell";
    // The most that is read of a string: the networked field holds no more.
    static constexpr size_t kMaxLength = 100;

    std::string body = "M";
    std::string visor = "red";
    std::string suit = "yellow";
    std::string gloves = "black";
    std::string belt = "black";
    std::string shoes = "black";
    std::string logo = "brasquell";

    bool Female() const { return body == "F"; }

    // A value without "," is no avatar string (an avatar model link, or
    // nothing yet): the player has not made a character.
    static bool IsAvatarString(std::string_view text);

    // Reads the first kMaxLength characters. A value that is no avatar
    // string dresses the default; a field that is missing or empty comes
    // from the default; fields past the seventh are ignored.
    static AvatarString Parse(std::string_view text);

    // The seven fields joined by ",".
    std::string Format() const;
};

// The colour of a colour name, compared exactly ("Red" is no colour name):
// green, yellow, red, cyan, black, magenta, blue, grey or gray, white;
// anything else is black.
plat::Color ColorFromName(std::string_view name);

}  // namespace game
