#pragma once
// The other server processes that serve the same regions (settings "peers":
// their front doors). This process's front door hands a session to one of
// them when that one holds it or is the least loaded, and shows their
// sessions in its lobbies. They talk over the same TLS framing as the front
// door, every request carrying the deployment's shared token:
//   {"t":"status","token":..}
//   -> {"t":"status","connections":N,"workers":W,
//       "sessions":[{"region","name","lobby","players","max","scene","listed"},..]}
//   {"t":"issue","token":..,"region":..,"session":..,
//    "identity":{"name":..,"claims":[[k,v],..],"verified":true}}
//   -> the front door's own reply: a ticket for one of its workers, or the refusal
// A process that does not answer in time gets nobody new until it answers again.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "apps/sessionserver/SessionDirectory.h"
#include "platform/net/FrontDoor.h"

namespace sessionserver {

struct PeerAddress {
    std::string host;
    uint16_t port = 0;
};

// ---- the texts ----
std::string EncodeStatusRequest(const std::string& token);
std::string EncodeStatus(const std::vector<HostedSession>& sessions, size_t connections, int workers);
struct PeerStatus {
    std::vector<HostedSession> sessions;
    size_t connections = 0;
    int workers = 1;
};
std::optional<PeerStatus> DecodeStatus(std::string_view text);

struct IssueRequest {
    std::string region, session;
    plat::net::PlayerIdentity identity;
};
std::string EncodeIssueRequest(const std::string& token, const IssueRequest& request);

// A request another process sent to this front door: what kind ("status",
// "issue"), whether its token is the deployment's, and the issue's fields.
struct PeerRequest {
    std::string kind;
    bool tokenOk = false;
    IssueRequest issue;
};
// nullopt: not a request between processes (the front door reads it as a
// client's).
std::optional<PeerRequest> DecodePeerRequest(std::string_view text, const std::string& token);

// ---- the watch ----
class PeerServers {
public:
    PeerServers(std::vector<PeerAddress> peers, plat::net::FrontDoorClientOptions tls, std::string token,
                SessionDirectory& directory, int intervalMs);
    ~PeerServers();
    PeerServers(const PeerServers&) = delete;
    PeerServers& operator=(const PeerServers&) = delete;

    // Asks every peer for its status at the interval, on a thread of its own.
    void Start();
    void Stop();
    // Asks the peer that is directory host `host` for a ticket (blocking,
    // bounded by the TLS time-out). A peer that does not answer is marked
    // unreachable at once.
    plat::net::FrontDoorReply Issue(int host, const IssueRequest& request);
    // The status rounds done so far (tests wait on it).
    uint64_t Rounds() const { return rounds.load(); }

private:
    void Loop();
    void AskStatus(size_t peer);
    plat::net::FrontDoorClientOptions OptionsFor(size_t peer) const;

    std::vector<PeerAddress> peers;
    plat::net::FrontDoorClientOptions tls;
    std::string token;
    SessionDirectory& directory;
    int intervalMs;
    std::atomic<bool> stopping{false};
    std::atomic<uint64_t> rounds{0};
    std::mutex mutex;
    std::condition_variable wake;
    std::thread thread;
};

}  // namespace sessionserver
