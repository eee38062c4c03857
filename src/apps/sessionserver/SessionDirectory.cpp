/*
 * Tracks which host holds each session, which host is expected to create one, and how loaded the
 * hosts are, all under one mutex. A new session usually goes from a reservation made by Place,
 * through Claim, which turns it into an unlisted entry, to Update, which publishes its details,
 * and ends with Release. SetRemote replaces another process's whole share of the table at once.
 * Changes that can alter a list raise the version after the table is written, so a reader who sees
 * the new number and then calls List finds the change.
 */
#include "apps/sessionserver/SessionDirectory.h"

#include <algorithm>

#include "apps/sessionserver/SteadyClock.h"

namespace sessionserver {

// At least one worker is kept, so host 0 exists in loads. The load table is sized from the clamped
// members, which are declared, and so initialised, before it.
SessionDirectory::SessionDirectory(int w, int remote, int64_t reserve, Clock c)
    : workers(std::max(1, w)), remoteHosts(std::max(0, remote)), reserveMs(reserve), clock(std::move(c)),
      loads(static_cast<size_t>(workers + remoteHosts)) {}

int64_t SessionDirectory::Now() const { return clock ? clock() : SteadyMs(); }

int SessionDirectory::Place(const std::string& region, const std::string& session,
                            const std::function<size_t(int)>& pending, bool localOnly) {
    std::lock_guard lock(mutex);
    const int64_t now = Now();
    // Expired reservations are swept here. One is still valid at the exact millisecond it ends,
    // the same boundary Claim uses.
    std::erase_if(expected, [&](const auto& e) { return e.second.second < now; });
    const Key key{region, session};
    if (!session.empty()) {
        // A held session outranks a reservation. Under localOnly a remote holder is passed over,
        // and the search goes on to this process's workers.
        if (auto it = sessions.find(key); it != sessions.end() && (!localOnly || IsLocal(it->second.host)))
            return it->second.host;
        // Returning a reservation does not extend it; its time runs from when it was made.
        if (auto it = expected.find(key); it != expected.end() && (!localOnly || IsLocal(it->second.first)))
            return it->second.first;
    }
    // The least loaded by connections a worker; a process that did not
    // answer gets nobody new. Ties go to the lower number: this process first.
    int best = 0;
    double bestLoad = 0;
    for (int host = 0; host < (localOnly ? workers : Hosts()); ++host) {
        const Load& l = loads[static_cast<size_t>(host)];
        if (!l.reachable) continue;
        // Pending tickets count as connections, so a burst of placements does not pile onto one
        // host before anyone has connected. With 12 connections, 4 pending and 1 worker the load
        // is 16; a process with 30 connections, none pending and 2 workers scores 15 and is
        // chosen.
        const double load = static_cast<double>(l.connections + (pending ? pending(host) : 0)) /
                            static_cast<double>(std::max(1, l.workers));
        // Host 0 seeds the comparison. It is a local worker, and SetRemote refuses local hosts, so
        // it is never marked unreachable.
        if (host == 0 || load < bestLoad) {
            best = host;
            bestLoad = load;
        }
    }
    if (!session.empty()) expected[key] = {best, now + reserveMs};
    return best;
}

void SessionDirectory::Expect(const std::string& region, const std::string& session, int host) {
    if (session.empty()) return;
    std::lock_guard lock(mutex);
    // Overwrites any earlier reservation and starts a full new period, unlike a repeated Place.
    expected[{region, session}] = {host, Now() + reserveMs};
}

bool SessionDirectory::Claim(int host, const std::string& region, const std::string& name) {
    std::lock_guard lock(mutex);
    const Key key{region, name};
    // A repeated claim by the holder succeeds and leaves the entry unchanged.
    if (auto it = sessions.find(key); it != sessions.end()) return it->second.host == host;
    // The time is checked here too, because the sweep runs in Place and an expired reservation may
    // still be in the map.
    if (auto it = expected.find(key); it != expected.end() && it->second.first != host && it->second.second >= Now())
        return false;
    expected.erase(key);
    Entry& e = sessions[key];
    e.host = host;
    e.seq = nextSeq++;
    e.session.region = region;
    e.session.name = name;
    e.session.listed = false;  // until its first update
    return true;
}

void SessionDirectory::Update(int host, const HostedSession& session) {
    {
        std::lock_guard lock(mutex);
        Entry& e = sessions[{session.region, session.name}];
        // Sequence numbers start at 1, so 0 marks an entry this call has just created. A claimed
        // session keeps the number it got then, and with it its place in the list.
        if (e.seq == 0) e.seq = nextSeq++;
        e.host = host;
        e.session = session;
    }
    Bump();
}

void SessionDirectory::Release(int host, const std::string& region, const std::string& name) {
    {
        std::lock_guard lock(mutex);
        auto it = sessions.find({region, name});
        // A release from a host that does not hold the session is ignored, so it cannot remove
        // another host's entry.
        if (it == sessions.end() || it->second.host != host) return;
        sessions.erase(it);
    }
    Bump();
}

void SessionDirectory::SetConnections(int host, size_t connections) {
    std::lock_guard lock(mutex);
    // Remote counts arrive through SetRemote instead. No version bump is needed, as lists do not
    // show connections.
    if (IsLocal(host)) loads[static_cast<size_t>(host)].connections = connections;
}

std::vector<plat::net::SessionInfo> SessionDirectory::List(const std::string& region, const std::string& lobby) const {
    std::vector<const Entry*> listed;
    std::lock_guard lock(mutex);
    for (auto& [key, e] : sessions)
        if (e.session.listed && e.session.region == region && e.session.lobby == lobby) listed.push_back(&e);
    // The map is ordered by region and name, so first-seen order has to be restored by sequence.
    // The pointers stay valid because the lock is held until the results are copied.
    std::sort(listed.begin(), listed.end(), [](const Entry* a, const Entry* b) { return a->seq < b->seq; });
    std::vector<plat::net::SessionInfo> out;
    out.reserve(listed.size());
    for (const Entry* e : listed) {
        plat::net::SessionInfo info;
        info.name = e->session.name;
        info.region = e->session.region;
        info.playerCount = e->session.playerCount;
        info.maxPlayers = e->session.maxPlayers;
        info.isValid = true;
        info.sceneBuildIndex = e->session.sceneBuildIndex;
        out.push_back(std::move(info));
    }
    return out;
}

void SessionDirectory::SetRemote(int host, bool reachable, std::vector<HostedSession> remote, size_t connections,
                                 int workersThere) {
    if (host < workers || host >= Hosts()) return;
    {
        std::lock_guard lock(mutex);
        Load& l = loads[static_cast<size_t>(host)];
        l.reachable = reachable;
        l.connections = connections;
        l.workers = std::max(1, workersThere);
        std::map<Key, Entry> kept;
        for (auto it = sessions.begin(); it != sessions.end();) {
            if (it->second.host == host) {
                // The iterator steps on before extract takes the node out, so the loop can
                // continue. The old entries are set aside for their sequence numbers.
                kept.insert(sessions.extract(it++));
            } else {
                ++it;
            }
        }
        // Dropping its reservations lets Place choose another host at once instead of waiting for
        // them to expire.
        if (!reachable) std::erase_if(expected, [&](const auto& e) { return e.second.first == host; });
        if (reachable) {
            for (HostedSession& s : remote) {
                const Key key{s.region, s.name};
                // This also skips a name repeated within the same answer: the first one stays.
                if (sessions.count(key)) continue;  // held here: ours wins
                auto old = kept.find(key);
                Entry& e = sessions[key];
                e.host = host;
                // A session that had number 7 keeps it when reported again, so lists do not
                // reorder with each answer. After an unreachable spell the old numbers are gone
                // and new ones are given.
                e.seq = old != kept.end() ? old->second.seq : nextSeq++;
                e.session = std::move(s);
            }
        }
    }
    Bump();
}

std::optional<int> SessionDirectory::HostOf(const std::string& region, const std::string& name) const {
    std::lock_guard lock(mutex);
    // Reservations are not consulted: a session that is merely expected somewhere gives no host.
    auto it = sessions.find({region, name});
    if (it == sessions.end()) return std::nullopt;
    return it->second.host;
}

size_t SessionDirectory::LocalConnections() const {
    std::lock_guard lock(mutex);
    size_t n = 0;
    for (int host = 0; host < workers; ++host) n += loads[static_cast<size_t>(host)].connections;
    return n;
}

std::vector<HostedSession> SessionDirectory::LocalSessions() const {
    std::lock_guard lock(mutex);
    std::vector<HostedSession> out;
    for (auto& [key, e] : sessions)
        if (IsLocal(e.host)) out.push_back(e.session);
    return out;
}

}  // namespace sessionserver
