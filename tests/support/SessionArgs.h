#pragma once
// The login values and session start of a test peer on the in-process
// session service; the service only needs every value to be there.
#include <string>

#include "platform/net/SessionTypes.h"

namespace testing_support {

inline plat::net::AuthValues SessionAuth(const std::string& user) {
    plat::net::AuthValues auth;
    auth.Add("username", user);
    auth.Add("password", "id-" + user);
    auth.Add("game_name", "Vayle");
    auth.Add("token", "t");
    return auth;
}

// A shared session `session` in `lobby`, started as `user`.
inline plat::net::StartArgs SharedArgs(const std::string& user, const std::string& session,
                                       const std::string& lobby = "TheLobby") {
    plat::net::StartArgs args;
    args.mode = plat::net::GameMode::Shared;
    args.sessionName = session;
    args.customLobbyName = lobby;
    args.auth = SessionAuth(user);
    return args;
}

}  // namespace testing_support
