#pragma once
// The session server's front door: TLS over TCP, one request and one reply,
// each a JSON text behind its length (u32, little-endian). It is the region
// lookup and the authentication in one round trip:
//   {"t":"auth","protocol":1,"appName":..,"appVersion":..,"region":..,"auth":[[k,v],..],
//    "session":..}
//   -> {"t":"authOk","ticket":"<32 random bytes, base64>","udp":"host:port","ttl":30}
//   or {"t":"authFail","reason":"InvalidRegion"}
// "session" names the session the client is about to start (absent or
// empty: it only joins a lobby). A server that spreads its sessions over
// several hosts answers with the address of the host that holds it, and the
// ticket is good at that host alone.
// The authentication values travel only here, never over UDP; the UDP
// connection then shows the one-use ticket.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/net/SessionTypes.h"

typedef struct ssl_ctx_st SSL_CTX;

namespace plat::net {

inline constexpr size_t kMaxFrontDoorFrameBytes = 64 * 1024;
inline constexpr int kTicketLifeSeconds = 30;

struct FrontDoorRequest {
    uint32_t protocol = 0;
    std::string appName;
    std::string appVersion;
    std::string region;
    AuthValues auth;
    std::string session;
};

struct FrontDoorReply {
    bool ok = false;
    ShutdownReason reason = ShutdownReason::Error;
    // The address turned the connection away (nothing listening, or a
    // server that is closing); the reason is then Error.
    bool refused = false;
    std::string ticket;
    std::string udpHost;
    uint16_t udpPort = 0;
    int ttl = 0;
};

// A reply that refuses the client for `reason`.
inline FrontDoorReply Refusal(ShutdownReason reason) {
    FrontDoorReply r;
    r.ok = false;
    r.reason = reason;
    return r;
}

// ---- the frames ----
std::vector<uint8_t> FrameText(std::string_view json);
// The length of the frame at the start of `bytes` once it is complete:
// 0 while more is needed, nullopt when the announced length is too large.
std::optional<size_t> CompleteFrameLength(std::span<const uint8_t> bytes, size_t maxBytes = kMaxFrontDoorFrameBytes);

std::string EncodeRequest(const FrontDoorRequest& request);
std::optional<FrontDoorRequest> DecodeRequest(std::string_view json);
std::string EncodeReply(const FrontDoorReply& reply);
std::optional<FrontDoorReply> DecodeReply(std::string_view json);

// A shutdown reason by its name; nullopt for an unknown name.
std::optional<ShutdownReason> ReasonNamed(std::string_view name);
// "host:port" with a port of 1..65535.
bool SplitHostPort(std::string_view text, std::string& host, uint16_t& port);

std::string Base64(std::span<const uint8_t> bytes);

// ---- the client side ----
struct FrontDoorClientOptions {
    std::string host = "127.0.0.1";
    uint16_t port = 0;
    // Trusted certificates (PEM); empty: the system's trust store. The
    // server's certificate is always verified, its name or address too.
    std::string caFile;
    int timeoutMs = 10'000;
};

// One exchange on its own thread, so the frame never waits on it. Destroying
// it cancels the exchange.
class FrontDoorClient {
public:
    FrontDoorClient(FrontDoorClientOptions options, FrontDoorRequest request);
    ~FrontDoorClient();
    FrontDoorClient(const FrontDoorClient&) = delete;
    FrontDoorClient& operator=(const FrontDoorClient&) = delete;

    // The reply once the exchange is over (a failed exchange gives a reply
    // with its reason: CloudTimeout or Error, `refused` when the address
    // turned the connection away).
    std::optional<FrontDoorReply> Result();

private:
    void Run(FrontDoorClientOptions options, FrontDoorRequest request);

    std::atomic<bool> cancel{false};
    std::mutex mutex;
    std::optional<FrontDoorReply> result;
    std::thread thread;
};

// The blocking exchange itself (used by FrontDoorClient).
FrontDoorReply ExchangeWithFrontDoor(const FrontDoorClientOptions& options, const FrontDoorRequest& request,
                                     const std::atomic<bool>& cancel);

// One text out and one back over the same TLS framing (servers of one
// service talking among themselves). On failure the reply is empty and
// `failure` holds the reason (CloudTimeout or Error, `refused` as above).
struct FrameExchange {
    std::optional<std::string> reply;
    FrontDoorReply failure = Refusal(ShutdownReason::Error);
};
FrameExchange ExchangeFrame(const FrontDoorClientOptions& options, std::string_view request,
                            const std::atomic<bool>& cancel);

// The OpenSSL error queue as text, emptied.
std::string TlsErrorText();

}  // namespace plat::net
