#pragma once
// What the game asks of a connection to a session and what it reads from a
// player's identity: the four authentication values every connection
// carries, and the claims the session service vouches for about a player
// ("rank", the rank text; "isMod", "1" for a moderator).
#include <string>
#include <string_view>

#include "platform/net/SessionTypes.h"

namespace game {

inline constexpr std::string_view kRankClaim = "rank";
inline constexpr std::string_view kModeratorClaim = "isMod";

// "username", "password", "game_name" and "token", each non-empty; the
// player's name is the "username".
plat::net::AuthRequirements SessionAuthRequirements();

// An identity with the game's claims.
plat::net::PlayerIdentity MakeIdentity(std::string userName, std::string rank, bool isMod, bool verified);
std::string_view RankClaimOf(const plat::net::PlayerIdentity& identity);
bool IsModeratorIdentity(const plat::net::PlayerIdentity& identity);

}  // namespace game
