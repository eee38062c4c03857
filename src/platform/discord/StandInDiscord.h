#pragma once
// A Discord client that runs inside this process, for tests and local runs
// on machines without the real one: the test (or the command line) says
// which user is logged in to it and whether it runs, and reads the presence
// that each connected game shows. It speaks the layer of Discord.h exactly
// as a game sees the real client: results and events wait for the game's
// RunCallbacks.
#include <cstdint>
#include <memory>
#include <optional>

#include "platform/discord/Discord.h"

namespace plat::discord {

class StandInDiscord {
public:
    StandInDiscord();

    // The world's games connect to this client from now on (several worlds
    // may share one).
    void Install(StateStore& states) const;

    // Quitting refuses new connections, and the open ones report NotRunning
    // from their pump and deliver nothing; starting again serves them.
    void SetRunning(bool running);
    bool Running() const;

    // Logs a user in to the client, or out with nothing. Each connection
    // learns it at its next RunCallbacks.
    void SetCurrentUser(std::optional<User> user);

    // The activity the game of `clientId` shows, while its connection lives
    // and once the client has taken it (at the game's next RunCallbacks).
    std::optional<Activity> ActivityOf(ClientId clientId) const;
    // Connections open now.
    size_t Connections() const;

private:
    struct Shared;
    class Connection;
    std::shared_ptr<Shared> shared;
};

}  // namespace plat::discord
