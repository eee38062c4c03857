/*
 * Names the values a connection must carry, and writes and reads the rank and moderator claims
 * through shared keys, so both sides agree.
 */
#include "game/core/SessionIdentity.h"

namespace game {

namespace net = plat::net;

net::AuthRequirements SessionAuthRequirements() {
    net::AuthRequirements r;
    r.required = {"username", "password", "game_name", "token"};
    r.userNameKey = "username";
    return r;
}

net::PlayerIdentity MakeIdentity(std::string userName, std::string rank, bool isMod, bool verified) {
    net::PlayerIdentity id;
    id.userName = std::move(userName);
    id.SetClaim(std::string(kRankClaim), std::move(rank));
    id.SetClaim(std::string(kModeratorClaim), isMod ? "1" : "0");
    id.verified = verified;
    return id;
}

std::string_view RankClaimOf(const net::PlayerIdentity& identity) { return identity.Claim(kRankClaim); }

// Only the exact text "1" makes a moderator; MakeIdentity writes "0" for everyone else.
bool IsModeratorIdentity(const net::PlayerIdentity& identity) { return identity.Claim(kModeratorClaim) == "1"; }

}  // namespace game
