#pragma once
// Where every session of this server lives: which host holds it (one of
// this process's workers, or another server process of the same regions),
// and what its lobby's members are shown. The workers, the front door and
// the watch over the other processes all use it, each from its own thread;
// one mutex guards it, and nothing in it is held across a call out.
//
// Hosts are numbered: this process's workers first (0 .. workers-1), then
// the other processes in the order the settings name them.
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/net/SessionTypes.h"

namespace sessionserver {

// One session as a host reports it.
struct HostedSession {
    std::string region, name, lobby;
    int playerCount = 0;
    int maxPlayers = 0;
    int sceneBuildIndex = -1;
    bool listed = true;
};

class SessionDirectory {
public:
    using Clock = std::function<int64_t()>;  // milliseconds
    SessionDirectory(int workers, int remoteHosts, int64_t reserveMs, Clock clock = {});

    int Workers() const { return workers; }
    int Hosts() const { return workers + remoteHosts; }
    bool IsLocal(int host) const { return host >= 0 && host < workers; }

    // ---- the front door ----
    // The host a player who will start `session` (empty: one who only joins
    // a lobby) is sent to: the host that holds or expects that session, or
    // else the least loaded, which then expects it for a while (so players
    // who ask for the same new session together meet there).
    // `pending(host)` adds the tickets issued to a worker and not yet used.
    // `localOnly` keeps to this process's workers (a placement another
    // process asked for).
    int Place(const std::string& region, const std::string& session, const std::function<size_t(int)>& pending,
              bool localOnly = false);
    // From now on `session` is expected at `host` (a placement that had to
    // move: the process it was meant for turned it down).
    void Expect(const std::string& region, const std::string& session, int host);

    // ---- a worker ----
    // True when `host` may create the session: nobody else holds it, and
    // nobody else expects it.
    bool Claim(int host, const std::string& region, const std::string& name);
    // The session as it stands after a change; Release when it closed.
    void Update(int host, const HostedSession& session);
    void Release(int host, const std::string& region, const std::string& name);
    void SetConnections(int host, size_t connections);
    // The listed sessions of a lobby, in the order they were first seen.
    std::vector<plat::net::SessionInfo> List(const std::string& region, const std::string& lobby) const;
    // Grows whenever any list changes.
    uint64_t Version() const { return version.load(); }

    // ---- another process ----
    // Its sessions and load as it last answered; `reachable` false drops
    // its sessions and keeps new ones away from it.
    void SetRemote(int host, bool reachable, std::vector<HostedSession> sessions, size_t connections,
                   int workersThere);

    // ---- inspection (operators, tests) ----
    std::optional<int> HostOf(const std::string& region, const std::string& name) const;
    size_t LocalConnections() const;
    std::vector<HostedSession> LocalSessions() const;

private:
    using Key = std::pair<std::string, std::string>;  // (region, name)
    struct Entry {
        HostedSession session;
        int host = 0;
        uint64_t seq = 0;
    };
    struct Load {
        size_t connections = 0;
        int workers = 1;
        bool reachable = true;
    };
    int64_t Now() const;
    void Bump() { version.fetch_add(1); }

    const int workers;
    const int remoteHosts;
    const int64_t reserveMs;
    Clock clock;
    mutable std::mutex mutex;
    std::map<Key, Entry> sessions;
    std::map<Key, std::pair<int, int64_t>> expected;  // host, until (ms)
    std::vector<Load> loads;
    uint64_t nextSeq = 1;
    std::atomic<uint64_t> version{0};
};

}  // namespace sessionserver
