#pragma once
// The session service's rules, with no sockets and no clock of its own:
// regions, lobbies and their session lists, sessions, players, networked
// objects with their last state, authority, the player-object registry and
// identities. Packets go in through Receive and come out through
// TakeOutput; time only moves through Advance. The in-process service runs
// it for tests and single-player, and the session server runs the same code.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "platform/math/Quaternion.h"
#include "platform/math/Vector.h"
#include "platform/net/SessionTypes.h"
#include "platform/net/Wire.h"

namespace plat::net {

using ConnId = uint32_t;

struct VerifyResult {
    bool ok = true;
    ShutdownReason reason = ShutdownReason::Ok;
    PlayerIdentity identity;
};
// Checks a connection's authentication values; `declared` is what the peer
// says about itself.
using AccountVerifier = std::function<VerifyResult(const AuthValues&, const PlayerIdentity& declared)>;
// Accepts every set of values that meets the core's requirements; the
// identity is the declared one, not verified.
VerifyResult AcceptAllAccounts(const AuthValues& auth, const PlayerIdentity& declared);
// A check that failed for `reason`.
inline VerifyResult Rejected(ShutdownReason reason) {
    VerifyResult r;
    r.ok = false;
    r.reason = reason;
    return r;
}
// Redeems a front-door ticket: the connection's only authentication value
// ("ticket") stands for values checked before it connected.
using TicketVerifier = std::function<VerifyResult(const std::string& ticket, const std::string& region)>;

// What the core tells its host about sessions, for the host's log.
struct SessionEvent {
    enum class Kind { Created, Joined, Left, Closed };
    Kind kind = Kind::Created;
    std::string region;
    std::string session;
    PlayerRef player;
    // The session as it stands after the event, for a host that lists it
    // beside the sessions of other cores.
    std::string lobby;
    int playerCount = 0;
    int maxPlayers = 0;
    int sceneBuildIndex = -1;
    bool listed = true;
};

// Several cores behind one front door (one per worker thread, or per
// process) share one namespace of session names and one list per lobby.
// Unset: this core alone decides and lists.
struct SharedSessions {
    // Before a session is created here: false when another core holds the
    // name (the start fails with SessionIdExists).
    std::function<bool(const std::string& region, const std::string& name)> claim;
    // What the lobby's members are shown, this core's sessions included
    // (it learns of its own through onSessionEvent).
    std::function<std::vector<SessionInfo>(const std::string& region, const std::string& lobby)> list;
};

struct CoreConfig {
    AccountVerifier verifier = AcceptAllAccounts;
    bool requireAuth = true;        // false: a private single-player core
    // The values a Hello must carry (the host's); an identity without a
    // name takes the one they hold.
    AuthRequirements auth;
    bool listSessions = true;       // false: sessions are never listed
    std::string appVersion;         // empty accepts any
    size_t maxConnections = 10000;
    int maxPlayersLimit = 256;
    // Per connection and second; going over gets DisconnectedByServerLogic.
    uint32_t messagesPerSecond = 20000;
    uint32_t rpcsPerSecond = 240;
    uint32_t droppedPerSecond = 600;  // writes and poses refused for lack of authority
    int64_t listIntervalUs = 1'000'000;
    // Set: a Hello carrying a "ticket" value is checked by it alone.
    TicketVerifier ticketVerifier;
    bool acceptInlineAuth = true;    // false: only tickets are accepted
    std::vector<std::string> regions;  // the regions served; empty: every known one
    std::function<void(const SessionEvent&)> onSessionEvent;
    SharedSessions shared;
    // Set: poses are kept apart from the other messages, for a transport
    // that sends them on a channel of their own (DrainOutput).
    bool separatePoses = false;
    // A connection that has not said Hello this long after it appeared is
    // closed, so silent connections cannot hold the slots.
    int64_t helloTimeoutUs = 5'000'000;
    // Lobby names one connection may bring into being; joining past that is
    // answered by DisconnectedByServerLogic.
    uint32_t lobbiesPerConnection = 32;
    // The stored state (properties, poses, spawn records) of one object and
    // of one session; a write or spawn that would pass either is refused.
    size_t maxObjectStateBytes = 64 * 1024;
    size_t maxSessionStateBytes = 4 * 1024 * 1024;
};

class SessionCore {
public:
    explicit SessionCore(CoreConfig config = {});
    ~SessionCore();
    SessionCore(const SessionCore&) = delete;
    SessionCore& operator=(const SessionCore&) = delete;

    // A transport connection appeared or went away. Its first message must
    // be Hello.
    void Connect(ConnId conn);
    void Disconnect(ConnId conn);
    void Receive(ConnId from, std::span<const uint8_t> packet);
    void Advance(int64_t nowUs);
    // One packet per connection that has something to read, ascending ids.
    std::vector<std::pair<ConnId, std::vector<uint8_t>>> TakeOutput();
    // The same without handing over the buffers (they keep their capacity
    // for the next tick): `send(conn, messages, poses)` for every connection
    // that has something to read, ascending ids. Poses are empty unless the
    // core keeps them apart.
    void DrainOutput(const std::function<void(ConnId, std::span<const uint8_t>, std::span<const uint8_t>)>& send);
    // Connections the core has closed (refused or kicked) since the last
    // call, each with the reason it was told.
    std::vector<std::pair<ConnId, ShutdownReason>> TakeClosed();
    // The shared list changed elsewhere: every lobby here gets it again at
    // its next list interval.
    void RefreshLists();

    // ---- inspection (tests and operators) ----
    struct SessionView {
        std::string name;
        std::string region;
        std::string lobby;
        int maxPlayers = 0;
        std::vector<PlayerRef> players;
        size_t objectCount = 0;
    };
    std::vector<SessionView> Sessions() const;
    std::optional<PlayerRef> StateAuthorityOf(const std::string& region, const std::string& session,
                                              NetworkId id) const;
    // The stored bytes of one property, empty when unknown.
    std::vector<uint8_t> StoredProperty(const std::string& region, const std::string& session, NetworkId id,
                                        size_t behaviour, size_t property) const;
    // Lobbies that have members right now (others are not kept).
    size_t LobbyCount() const;
    // The bytes of state a session keeps; 0 when there is no such session.
    size_t SessionStateBytes(const std::string& region, const std::string& session) const;
    uint64_t RefusedWrites() const { return refusedWrites; }
    uint64_t DroppedRpcs() const { return droppedRpcs; }

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
    uint64_t refusedWrites = 0;
    uint64_t droppedRpcs = 0;
};

}  // namespace plat::net
