#pragma once
// The Discord layer: what the game asks of the Discord client that runs on
// the player's machine. A `Core` is one connection to it; through the core
// the game sets its rich-presence activity and reads the user logged in to
// that client. Nothing arrives on its own: results and events are delivered
// inside `Core::RunCallbacks`, which the game calls once a frame on the main
// thread.
//
// A world reaches the Discord client through the state `DiscordEnvironment`.
// With none set (no Discord client on this machine, or a build that cannot
// reach one) `Connect` reports `Result::NotRunning` and makes no core. The
// stand-in client (StandInDiscord.h) fills the environment for tests and
// local runs.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/core/Event.h"

namespace plat {
class StateStore;
}

namespace plat::discord {

using ClientId = int64_t;   // the application's id with Discord
using Snowflake = int64_t;  // a Discord user's id

enum class Result {
    Ok,
    NotRunning,       // no Discord client could be reached
    InvalidClientId,  // the application id is not one Discord knows
    NotFetched,       // the current user is not known yet
    InternalError,
};

std::string_view ResultName(Result result);

enum class CreateFlags {
    Default,           // the Discord client must be running
    NoRequireDiscord,  // connect when it runs, else fail without asking for it
};

struct User {
    Snowflake id = 0;
    std::string username;
};

// The rich-presence activity: what the player's Discord profile shows while
// the game runs.
struct Activity {
    std::string state;
    std::string details;
    bool operator==(const Activity&) const = default;
};

class ActivityManager {
public:
    virtual ~ActivityManager() = default;
    // `done` hears the outcome inside a later RunCallbacks.
    virtual void UpdateActivity(const Activity& activity, std::function<void(Result)> done) = 0;
};

class UserManager {
public:
    virtual ~UserManager() = default;
    // The user logged in to the Discord client; NotFetched until it is known.
    virtual Result GetCurrentUser(User& out) const = 0;
    // Raised inside RunCallbacks once the current user is known and again
    // whenever it changes. A handler that subscribes after the user became
    // known hears it at the next RunCallbacks, so no subscriber waits for an
    // update that already went by. Ends with the token or with the core.
    [[nodiscard]] virtual Subscription OnCurrentUserUpdate(std::function<void()> handler) = 0;
};

class Core {
public:
    virtual ~Core() = default;
    // Delivers the pending results and events. NotRunning once the Discord
    // client has gone away.
    virtual Result RunCallbacks() = 0;
    virtual ActivityManager& GetActivityManager() = 0;
    virtual UserManager& GetUserManager() = 0;
};

// How a world reaches the local Discord client: empty when it cannot.
struct DiscordEnvironment {
    std::function<Result(ClientId, CreateFlags, std::unique_ptr<Core>&)> connect;
};

// A connection to the Discord client for application `clientId`; `out` stays
// empty unless the result is Ok.
Result Connect(StateStore& states, ClientId clientId, CreateFlags flags, std::unique_ptr<Core>& out);

}  // namespace plat::discord
