/*
 * Lets server processes ask each other for their load and for tickets, as small JSON texts sent
 * over the front door's framing. The encoders and decoders at the top define both directions;
 * below them, a thread asks the peers in turn and records each result in the session directory.
 * Peers are numbered there after the local workers, and AskStatus and Issue must agree on that
 * mapping. Issue runs on its caller's thread beside the status thread; they share only members
 * left unchanged after construction, the atomic `stopping` and the directory.
 */
#include "apps/sessionserver/PeerServers.h"

#include <openssl/crypto.h>

#include "nlohmann/json.hpp"

namespace sessionserver {

using Json = nlohmann::json;
using plat::net::FrontDoorReply;
using plat::net::Refusal;
using plat::net::ShutdownReason;

namespace {

// Invalid UTF-8 in a name is replaced, where the default handler would throw.
std::string Dump(const Json& j) { return j.dump(-1, ' ', false, Json::error_handler_t::replace); }

// An empty configured token matches nothing, not even an empty given one. The comparison takes the
// same time wherever the bytes differ.
bool SameToken(const std::string& given, const std::string& token) {
    return !token.empty() && given.size() == token.size() &&
           CRYPTO_memcmp(given.data(), token.data(), token.size()) == 0;
}

// Checks the JSON type before converting, because get<T> alone would turn true or 3.7 into an
// integer. For an int, 3 passes while 3.0, true and "3" fail. `out` stays untouched on failure.
template <class T>
bool Read(const Json& j, const char* key, T& out) {
    auto it = j.find(key);
    if (it == j.end()) return false;
    if constexpr (std::is_same_v<T, std::string>) {
        if (!it->is_string()) return false;
    } else if constexpr (std::is_same_v<T, bool>) {
        if (!it->is_boolean()) return false;
    } else {
        if (!it->is_number_integer()) return false;
    }
    out = it->get<T>();
    return true;
}

}  // namespace

std::string EncodeStatusRequest(const std::string& token) { return Dump({{"t", "status"}, {"token", token}}); }

std::string EncodeStatus(const std::vector<HostedSession>& sessions, size_t connections, int workers) {
    Json list = Json::array();
    for (const HostedSession& s : sessions)
        list.push_back({{"region", s.region},
                        {"name", s.name},
                        {"lobby", s.lobby},
                        {"players", s.playerCount},
                        {"max", s.maxPlayers},
                        {"scene", s.sceneBuildIndex},
                        {"listed", s.listed}});
    return Dump({{"t", "status"}, {"connections", connections}, {"workers", workers}, {"sessions", std::move(list)}});
}

// All or nothing: one session with a missing or mistyped field rejects the whole status, and
// AskStatus then treats the peer as unreachable.
std::optional<PeerStatus> DecodeStatus(std::string_view text) {
    Json j = Json::parse(text, nullptr, false);
    std::string t;
    if (j.is_discarded() || !j.is_object() || !Read(j, "t", t) || t != "status") return std::nullopt;
    PeerStatus status;
    // Read as signed so that a negative count is seen and refused; cast directly to size_t, -1
    // would become a huge number.
    int64_t connections = 0;
    if (!Read(j, "connections", connections) || !Read(j, "workers", status.workers) || connections < 0)
        return std::nullopt;
    status.connections = static_cast<size_t>(connections);
    auto list = j.find("sessions");
    if (list == j.end() || !list->is_array()) return std::nullopt;
    for (const Json& e : *list) {
        HostedSession s;
        if (!e.is_object() || !Read(e, "region", s.region) || !Read(e, "name", s.name) || !Read(e, "lobby", s.lobby) ||
            !Read(e, "players", s.playerCount) || !Read(e, "max", s.maxPlayers) ||
            !Read(e, "scene", s.sceneBuildIndex) || !Read(e, "listed", s.listed))
            return std::nullopt;
        status.sessions.push_back(std::move(s));
    }
    return status;
}

std::string EncodeIssueRequest(const std::string& token, const IssueRequest& r) {
    // Claims travel as [key, value] pairs and not as an object, which keeps their order and any
    // repeated key.
    Json claims = Json::array();
    for (auto& [k, v] : r.identity.claims) claims.push_back(Json::array({k, v}));
    Json identity = {{"name", r.identity.userName}, {"claims", std::move(claims)}, {"verified", r.identity.verified}};
    return Dump({{"t", "issue"},
                 {"token", token},
                 {"region", r.region},
                 {"session", r.session},
                 {"identity", std::move(identity)}});
}

// A wrong or absent token does not give nullopt: the request comes back with tokenOk false, and
// the caller must check that before acting on it. For "status" the issue fields stay empty.
std::optional<PeerRequest> DecodePeerRequest(std::string_view text, const std::string& token) {
    Json j = Json::parse(text, nullptr, false);
    PeerRequest r;
    if (j.is_discarded() || !j.is_object() || !Read(j, "t", r.kind) || (r.kind != "status" && r.kind != "issue"))
        return std::nullopt;
    std::string given;
    r.tokenOk = Read(j, "token", given) && SameToken(given, token);
    if (r.kind == "status") return r;
    auto identity = j.find("identity");
    if (!Read(j, "region", r.issue.region) || !Read(j, "session", r.issue.session) || identity == j.end() ||
        !identity->is_object() || !Read(*identity, "name", r.issue.identity.userName) ||
        !Read(*identity, "verified", r.issue.identity.verified))
        return std::nullopt;
    auto claims = identity->find("claims");
    // Up to 64 claims pass; 65 reject the request.
    if (claims == identity->end() || !claims->is_array() || claims->size() > 64) return std::nullopt;
    for (const Json& c : *claims) {
        if (!c.is_array() || c.size() != 2 || !c[0].is_string() || !c[1].is_string()) return std::nullopt;
        r.issue.identity.claims.emplace_back(c[0].get<std::string>(), c[1].get<std::string>());
    }
    return r;
}

// The pause between rounds is at least 10 ms, so an interval of 0 cannot make the thread spin.
PeerServers::PeerServers(std::vector<PeerAddress> p, plat::net::FrontDoorClientOptions t, std::string k,
                         SessionDirectory& d, int interval)
    : peers(std::move(p)), tls(std::move(t)), token(std::move(k)), directory(d), intervalMs(std::max(10, interval)) {}

PeerServers::~PeerServers() { Stop(); }

// `stopping` is not cleared here, so an object that was stopped stays stopped.
void PeerServers::Start() {
    if (peers.empty() || thread.joinable()) return;
    thread = std::thread([this] { Loop(); });
}

void PeerServers::Stop() {
    {
        // Setting the flag under the mutex keeps Loop from missing the notification between
        // testing the flag and going to sleep. The lock is released before the join, since Loop
        // needs it to wake up.
        std::lock_guard lock(mutex);
        stopping = true;
    }
    wake.notify_all();
    if (thread.joinable()) thread.join();
}

plat::net::FrontDoorClientOptions PeerServers::OptionsFor(size_t peer) const {
    plat::net::FrontDoorClientOptions o = tls;
    o.host = peers[peer].host;
    o.port = peers[peer].port;
    return o;
}

void PeerServers::AskStatus(size_t peer) {
    // With 4 local workers, hosts 0 to 3 are local and peer 0 is host 4.
    const int host = directory.Workers() + static_cast<int>(peer);
    auto exchanged = plat::net::ExchangeFrame(OptionsFor(peer), EncodeStatusRequest(token), stopping);
    auto status = exchanged.reply ? DecodeStatus(*exchanged.reply) : std::nullopt;
    // No answer and an unreadable one count alike: the host is marked unreachable, with no
    // sessions.
    if (!status) return directory.SetRemote(host, false, {}, 0, 1);
    directory.SetRemote(host, true, std::move(status->sessions), status->connections, status->workers);
}

void PeerServers::Loop() {
    while (!stopping) {
        for (size_t peer = 0; peer < peers.size() && !stopping; ++peer) AskStatus(peer);
        ++rounds;
        std::unique_lock lock(mutex);
        // The wait begins after the round, so the time between two rounds is the interval plus
        // however long the peers took.
        wake.wait_for(lock, std::chrono::milliseconds(intervalMs), [&] { return stopping.load(); });
    }
}

FrontDoorReply PeerServers::Issue(int host, const IssueRequest& request) {
    // Reverses AskStatus's numbering: with 4 workers, host 5 is peer 1, and host 2, a local
    // worker, gives -2 and is refused.
    const int index = host - directory.Workers();
    if (index < 0 || static_cast<size_t>(index) >= peers.size()) return Refusal(ShutdownReason::Error);
    auto exchanged = plat::net::ExchangeFrame(OptionsFor(static_cast<size_t>(index)),
                                              EncodeIssueRequest(token, request), stopping);
    auto reply = exchanged.reply ? plat::net::DecodeReply(*exchanged.reply) : std::nullopt;
    // Only a missing or unreadable reply marks the peer unreachable, until a later status round
    // succeeds. A refusal it sends is a valid reply and is passed on as it stands.
    if (!reply) {
        directory.SetRemote(host, false, {}, 0, 1);
        return exchanged.failure;
    }
    return *reply;
}

}  // namespace sessionserver
