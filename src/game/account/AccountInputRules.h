#pragma once
// What the account screens check before anything is sent, and the small
// texts they build from hashes and the clock: the user-name alphabet, the
// length rules, the name suffix of a hash and the date digits of guest names
// and name suggestions.
#include <cstddef>
#include <string>
#include <string_view>

namespace plat {
class Time;
}

namespace game {

// "A" to "Z", "a" to "z", "1" to "9", "0", then "!@#$%^-+_=" (72 characters).
std::string_view UsernameAlphabet();
// True when every character of the text is in the user-name alphabet.
bool UsesOnlyUsernameAlphabet(std::string_view text);
// Length in characters (code points), as the rules count it.
size_t TextLength(std::string_view text);

// New names (registration, renames, appeals) must fit the networked player
// name; guest names and suggestions are at most 19 characters.
inline constexpr size_t kMaximumNewUsernameLength = 20;
inline constexpr const char* kUsernameTooLong = "Username is too long!";

// The last 4 characters of a bcrypt text with the two characters of its
// alphabet that user names do not allow replaced: "." by "_", "/" by "-".
std::string NameSuffixOf(std::string_view hash);

// The local month, day, hour, minute and second in decimal without leading
// zeros, joined without separators (25 December 9:30:00 gives "122593000").
std::string LocalDateDigits(const plat::Time& time);

// ASCII letters upper-cased, everything else as it is.
std::string UpperAscii(std::string_view text);

}  // namespace game
