/*
 * Decides whose identity stands behind a remote call, then compares its rank claim with the rank
 * asked for.
 */
#include "game/core/SenderRights.h"

#include "game/core/AccountInfo.h"
#include "game/core/SessionIdentity.h"

namespace game {

namespace net = plat::net;

std::optional<net::PlayerIdentity> SenderIdentity(const net::NetworkRunner& runner, const net::RpcInfo& info) {
    if (auto identity = runner.GetPlayerIdentity(info.source); identity && identity->verified) return identity;
    // Without a verified identity only the local client's own call counts; the identity built from
    // its account record stays marked unverified.
    const bool ownCall = info.isLocal || (info.source.IsRealPlayer() && info.source == runner.LocalPlayer());
    if (!ownCall) return std::nullopt;
    const AccountInfo& account = AccountInfo::Get();
    return MakeIdentity(account.username, account.rank, account.isMod, false);
}

bool SenderHasRank(const net::NetworkRunner& runner, const net::RpcInfo& info, std::string_view rank) {
    auto identity = SenderIdentity(runner, info);
    return identity && RankClaimOf(*identity) == rank;
}

}  // namespace game
