#pragma once
// Who sent a remote call, for the calls that only an administrator or a
// moderator may make. A session whose identities the session service
// verified answers with the sender's verified identity; what a client writes
// about itself (its player's networked rank) never counts. In a session
// without verified identities (in-process, offline) only the local client's
// own calls carry a right, judged by its own account record.
#include <optional>
#include <string_view>

#include "platform/net/NetworkRunner.h"
#include "platform/net/SessionTypes.h"

namespace game {

// The identity that stands for the call's sender; none when the sender's
// rights cannot be known.
std::optional<plat::net::PlayerIdentity> SenderIdentity(const plat::net::NetworkRunner& runner,
                                                        const plat::net::RpcInfo& info);
// The call's sender carries `rank` ("A" for an administrator).
bool SenderHasRank(const plat::net::NetworkRunner& runner, const plat::net::RpcInfo& info, std::string_view rank);

}  // namespace game
