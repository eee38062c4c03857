#pragma once
// The coloured rank tags in front of a chat user name: the chat connection
// adds them, the chat bubbles take them off again, and the chat service
// builds attested names with them.
#include <array>
#include <string>
#include <string_view>

namespace game {

// ADMIN, VIP, PRO, ARTIST, DONOR, in the order the bubbles try them.
inline constexpr std::array<std::string_view, 5> kChatRankTags{
    "[<color=red>ADMIN</color>] ", "[<color=#00FFFF>VIP</color>] ", "[<color=purple>PRO</color>] ",
    "[<color=orange>ARTIST</color>] ", "[<color=green>DONOR</color>] "};

// The tag of a rank: "A", "VIP", "PRO", "ART", any other special rank the
// donor tag; empty for a rank that is not special.
std::string_view ChatRankTagFor(std::string_view rank);
// The chat user name of an account: its tag, then its user name.
std::string ChatNameFor(std::string_view rank, std::string_view username);
// A chat name without the rank tag it starts with.
std::string PlainChatName(std::string_view chatName);

}  // namespace game
