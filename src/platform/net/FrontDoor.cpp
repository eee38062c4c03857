/*
 * Carries one JSON request over a fresh TLS connection and brings back one JSON reply, both behind
 * a four-byte length. A FrontDoorClient starts a thread that encodes the request, passes it
 * through ExchangeFrame and decodes the answer; its owner polls Result() until the reply appears
 * under the mutex. The socket is non-blocking, and connect, handshake, write and read share one
 * deadline and one cancel flag through WaitFor. The codecs for both ends of the exchange are here
 * as well, and the decoders answer malformed text with nullopt.
 */
#include "platform/net/FrontDoor.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "platform/core/Format.h"
#include "platform/net/Wire.h"
#include "nlohmann/json.hpp"

namespace plat::net {

namespace {

using Clock = std::chrono::steady_clock;
using Json = nlohmann::json;

// A missing key and a value of another type both give nullptr. The pointer leads into `j`, so
// callers copy the string before `j` goes away.
const std::string* StringAt(const Json& j, const char* key) {
    auto it = j.find(key);
    if (it == j.end() || !it->is_string()) return nullptr;
    return it->get_ptr<const std::string*>();
}

enum class Wait { Ready, Timeout, Cancelled };

// Polls in slices of at most 50 ms so that a cancel is noticed on a silent socket: with 120 ms
// left it waits 50, 50 and then about 20.
Wait WaitFor(int fd, short events, Clock::time_point deadline, const std::atomic<bool>& cancel) {
    for (;;) {
        if (cancel.load()) return Wait::Cancelled;
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        // Must come before the poll, which would take a negative time-out as "wait forever".
        if (left <= 0) return Wait::Timeout;
        pollfd p{fd, events, 0};
        int n = ::poll(&p, 1, static_cast<int>(std::min<long long>(left, 50)));
        if (n > 0) return Wait::Ready;
        if (n < 0 && errno != EINTR) return Wait::Ready;  // the next call reports the error
    }
}

// Connects a non-blocking TCP socket; -1 with `reason` set on failure, and
// `refused` when every address turned the connection away.
int ConnectTcp(const std::string& host, uint16_t port, Clock::time_point deadline, const std::atomic<bool>& cancel,
               ShutdownReason& reason, bool& refused) {
    addrinfo hints{};
    // Without a socket type getaddrinfo may list the same address once per type, and each would be
    // tried.
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* found = nullptr;
    std::string service = std::to_string(port);
    reason = ShutdownReason::Error;
    refused = false;
    if (::getaddrinfo(host.c_str(), service.c_str(), &hints, &found) != 0 || !found) return -1;
    int result = -1;
    bool allRefused = true;
    for (addrinfo* a = found; a && result < 0; a = a->ai_next) {
        int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0) {
            allRefused = false;
            continue;
        }
        int rc = ::connect(fd, a->ai_addr, a->ai_addrlen);
        int err = rc == 0 ? 0 : errno;
        // The usual course for a non-blocking connect: the socket turns writable when the attempt
        // is over, and SO_ERROR then tells how it ended.
        if (rc != 0 && err == EINPROGRESS) {
            Wait w = WaitFor(fd, POLLOUT, deadline, cancel);
            if (w != Wait::Ready) {
                // Ok stands for a cancelled wait here. The remaining addresses are not tried,
                // since they share the deadline and the flag that just ended this one.
                reason = w == Wait::Timeout ? ShutdownReason::CloudTimeout : ShutdownReason::Ok;
                ::close(fd);
                break;
            }
            err = 0;
            socklen_t len = sizeof err;
            ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len);
            rc = err == 0 ? 0 : -1;
        }
        if (err != ECONNREFUSED) allRefused = false;
        if (rc == 0) result = fd;
        else ::close(fd);
    }
    ::freeaddrinfo(found);
    // The test of `reason` matters because a timed-out attempt leaves the loop before allRefused
    // is updated: one address refused and the next timed out is a CloudTimeout, not a refusal.
    if (result < 0 && allRefused && reason == ShutdownReason::Error) refused = true;
    return result;
}

// Runs one TLS step until it completes; false on failure (reason set).
template <class Step>
bool Drive(SSL* ssl, int fd, Step&& step, Clock::time_point deadline, const std::atomic<bool>& cancel,
           ShutdownReason& reason) {
    // Repeats the step with the same arguments, as OpenSSL requires of a retried write. The
    // direction to wait for comes from the error and not from the step, because a TLS read may
    // need to write first and the other way round.
    for (;;) {
        int rc = step();
        if (rc > 0) return true;
        int err = SSL_get_error(ssl, rc);
        short events;
        if (err == SSL_ERROR_WANT_READ) events = POLLIN;
        else if (err == SSL_ERROR_WANT_WRITE) events = POLLOUT;
        else {
            reason = ShutdownReason::Error;
            return false;
        }
        Wait w = WaitFor(fd, events, deadline, cancel);
        if (w != Wait::Ready) {
            reason = w == Wait::Timeout ? ShutdownReason::CloudTimeout : ShutdownReason::Ok;
            return false;
        }
    }
}

// The in6_addr has room for either family. A bracketed "[::1]" does not count as a literal.
bool IsAddressLiteral(const std::string& host) {
    in6_addr buf{};
    return ::inet_pton(AF_INET, host.c_str(), &buf) == 1 || ::inet_pton(AF_INET6, host.c_str(), &buf) == 1;
}

}  // namespace

std::string TlsErrorText() {
    std::string text;
    while (unsigned long e = ERR_get_error()) {
        char buf[256];
        ERR_error_string_n(e, buf, sizeof buf);
        if (!text.empty()) text += "; ";
        text += buf;
    }
    return text;
}

// The length counts the text alone: a text of 9 bytes becomes a frame of 13.
std::vector<uint8_t> FrameText(std::string_view json) {
    std::vector<uint8_t> out;
    Writer w(out);
    w.U32(static_cast<uint32_t>(json.size()));
    w.Raw(json.data(), json.size());
    return out;
}

// The result includes the prefix, so an empty text gives 4 and cannot be mistaken for the 0 that
// asks for more. An announced 9 gives 0 at 12 bytes and 13 from 13 bytes on. The limit is checked
// before the body arrives, so an oversized frame is not collected first.
std::optional<size_t> CompleteFrameLength(std::span<const uint8_t> bytes, size_t maxBytes) {
    if (bytes.size() < 4) return 0;
    uint32_t n = 0;
    std::memcpy(&n, bytes.data(), 4);
    if (n > maxBytes) return std::nullopt;
    if (bytes.size() < 4 + static_cast<size_t>(n)) return 0;
    return 4 + static_cast<size_t>(n);
}

// Tries the codes upwards from 0 and stops at the first one without a reason, so a reason behind a
// gap in the codes would not be found.
std::optional<ShutdownReason> ReasonNamed(std::string_view name) {
    for (uint32_t code = 0; auto reason = ReasonFromCode(code); ++code)
        if (name == ToString(*reason)) return reason;
    return std::nullopt;
}

bool SplitHostPort(std::string_view text, std::string& host, uint16_t& port) {
    // The last colon separates the port, as an IPv6 host has colons of its own: "[::1]:7000" gives
    // "::1" and 7000. Nothing is written to `host` or `port` unless the port is valid.
    size_t colon = text.rfind(':');
    if (colon == std::string_view::npos || colon == 0) return false;
    auto n = ParseInt32(std::string(text.substr(colon + 1)));
    if (!n || *n < 1 || *n > 65535) return false;
    host.assign(text.substr(0, colon));
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    port = static_cast<uint16_t>(*n);
    return true;
}

std::string Base64(std::span<const uint8_t> bytes) {
    // Four characters for each started group of three bytes: 32 bytes make 11 groups and 44
    // characters. The NUL that EVP_EncodeBlock adds falls on the string's own terminator.
    std::string out(4 * ((bytes.size() + 2) / 3), '\0');
    int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), bytes.data(), static_cast<int>(bytes.size()));
    out.resize(n < 0 ? 0 : static_cast<size_t>(n));
    return out;
}

std::string EncodeRequest(const FrontDoorRequest& request) {
    Json auth = Json::array();
    // Pairs in an array keep the order and any repeated key, which a JSON object would not.
    for (auto& [k, v] : request.auth.Entries()) auth.push_back(Json::array({k, v}));
    Json j = {{"t", "auth"},
              {"protocol", request.protocol},
              {"appName", request.appName},
              {"appVersion", request.appVersion},
              {"region", request.region},
              {"auth", std::move(auth)}};
    if (!request.session.empty()) j["session"] = request.session;
    // Bytes that are not valid UTF-8 become replacement characters; the default handler would
    // throw.
    return j.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::optional<FrontDoorRequest> DecodeRequest(std::string_view text) {
    Json j = Json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object()) return std::nullopt;
    auto* t = StringAt(j, "t");
    if (!t || *t != "auth") return std::nullopt;
    FrontDoorRequest r;
    auto p = j.find("protocol");
    // The range is checked at 64 bits before the cast, which would turn 4294967296 into 0.
    // Negative and fractional numbers fail the unsigned test.
    if (p == j.end() || !p->is_number_unsigned() || p->get<uint64_t>() > 0xFFFFFFFFull) return std::nullopt;
    r.protocol = static_cast<uint32_t>(p->get<uint64_t>());
    auto* name = StringAt(j, "appName");
    auto* version = StringAt(j, "appVersion");
    auto* region = StringAt(j, "region");
    if (!name || !version || !region) return std::nullopt;
    r.appName = *name;
    r.appVersion = *version;
    r.region = *region;
    if (j.contains("session")) {
        auto* session = StringAt(j, "session");
        if (!session) return std::nullopt;
        r.session = *session;
    }
    auto a = j.find("auth");
    if (a == j.end() || !a->is_array() || a->size() > 64) return std::nullopt;
    for (auto& pair : *a) {
        if (!pair.is_array() || pair.size() != 2 || !pair[0].is_string() || !pair[1].is_string()) return std::nullopt;
        r.auth.Add(pair[0].get<std::string>(), pair[1].get<std::string>());
    }
    return r;
}

std::string EncodeReply(const FrontDoorReply& reply) {
    Json j;
    if (reply.ok) {
        j = {{"t", "authOk"},
             {"ticket", reply.ticket},
             {"udp", reply.udpHost + ":" + std::to_string(reply.udpPort)},
             {"ttl", reply.ttl}};
    } else {
        j = {{"t", "authFail"}, {"reason", ToString(reply.reason)}};
    }
    return j.dump();
}

std::optional<FrontDoorReply> DecodeReply(std::string_view text) {
    Json j = Json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object()) return std::nullopt;
    auto* t = StringAt(j, "t");
    if (!t) return std::nullopt;
    FrontDoorReply r;
    if (*t == "authFail") {
        auto* reason = StringAt(j, "reason");
        auto named = reason ? ReasonNamed(*reason) : std::nullopt;
        // An unknown or absent name, and "Ok" itself, become Error, so a refusal never carries the
        // reason of a success.
        return Refusal(named && *named != ShutdownReason::Ok ? *named : ShutdownReason::Error);
    }
    if (*t != "authOk") return std::nullopt;
    auto* ticket = StringAt(j, "ticket");
    auto* udp = StringAt(j, "udp");
    auto ttl = j.find("ttl");
    if (!ticket || ticket->empty() || !udp || !SplitHostPort(*udp, r.udpHost, r.udpPort)) return std::nullopt;
    r.ok = true;
    r.reason = ShutdownReason::Ok;
    r.ticket = *ticket;
    r.ttl = ttl != j.end() && ttl->is_number_integer() ? ttl->get<int>() : kTicketLifeSeconds;
    return r;
}

FrameExchange ExchangeFrame(const FrontDoorClientOptions& options, std::string_view request,
                            const std::atomic<bool>& cancel) {
    // One deadline for the whole exchange: a connection that takes 4 of 10 seconds leaves 6 for
    // the handshake, the request and the reply.
    const auto deadline = Clock::now() + std::chrono::milliseconds(options.timeoutMs);
    ShutdownReason reason = ShutdownReason::Error;
    bool refused = false;
    FrameExchange result;
    int fd = ConnectTcp(options.host, options.port, deadline, cancel, reason, refused);
    if (fd < 0) {
        result.failure = Refusal(reason);
        result.failure.refused = refused;
        return result;
    }

    std::unique_ptr<SSL_CTX, decltype(&SSL_CTX_free)> ctx(SSL_CTX_new(TLS_client_method()), SSL_CTX_free);
    std::unique_ptr<SSL, decltype(&SSL_free)> ssl(nullptr, SSL_free);
    bool trusted = false;
    if (ctx) {
        SSL_CTX_set_min_proto_version(ctx.get(), TLS1_2_VERSION);
        SSL_CTX_set_verify(ctx.get(), SSL_VERIFY_PEER, nullptr);
        // A caFile replaces the system's store. If the certificates cannot be loaded, no SSL
        // object is made and the failure keeps its initial Error.
        trusted = options.caFile.empty() ? SSL_CTX_set_default_verify_paths(ctx.get()) == 1
                                         : SSL_CTX_load_verify_locations(ctx.get(), options.caFile.c_str(), nullptr) == 1;
        if (trusted) ssl.reset(SSL_new(ctx.get()));
    }
    if (ssl) {
        SSL_set_fd(ssl.get(), fd);
        // An address is compared with the certificate's IP entries. Only a name goes into the
        // server name extension, which does not allow address literals.
        if (IsAddressLiteral(options.host)) {
            X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl.get()), options.host.c_str());
        } else {
            SSL_set_tlsext_host_name(ssl.get(), options.host.c_str());
            SSL_set1_host(ssl.get(), options.host.c_str());
        }
        SSL* s = ssl.get();
        const std::vector<uint8_t> out = FrameText(request);
        std::vector<uint8_t> in;
        bool ok = Drive(s, fd, [&] { return SSL_connect(s); }, deadline, cancel, reason);
        size_t written = 0;
        // `written` moves only after Drive returns, so retries within one step see the same
        // pointer and length.
        while (ok && written < out.size()) {
            size_t n = 0;
            ok = Drive(s, fd, [&] { return SSL_write_ex(s, out.data() + written, out.size() - written, &n); }, deadline,
                       cancel, reason);
            written += n;
        }
        std::optional<size_t> frame = 0;
        // Goes on while the frame is incomplete; an oversized length (nullopt) or a failed read
        // ends it.
        while (ok && frame && *frame == 0) {
            uint8_t buf[4096];
            size_t n = 0;
            ok = Drive(s, fd, [&] { return SSL_read_ex(s, buf, sizeof buf, &n); }, deadline, cancel, reason);
            in.insert(in.end(), buf, buf + n);
            frame = CompleteFrameLength(in);
        }
        if (ok && frame && *frame > 0) {
            result.reply = std::string(reinterpret_cast<const char*>(in.data()) + 4, *frame - 4);
        } else {
            // A cancelled step left Ok in `reason`, which is no reason for a failure. After an
            // oversized frame `reason` is still Error.
            result.failure = Refusal(reason == ShutdownReason::Ok ? ShutdownReason::Error : reason);
        }
        // OpenSSL forbids a shutdown after a fatal error. One call sends the close notice without
        // waiting for the peer's.
        if (ok) SSL_shutdown(s);
    }
    TlsErrorText();  // leave the thread's error queue empty
    ::close(fd);
    return result;
}

FrontDoorReply ExchangeWithFrontDoor(const FrontDoorClientOptions& options, const FrontDoorRequest& request,
                                     const std::atomic<bool>& cancel) {
    FrameExchange exchanged = ExchangeFrame(options, EncodeRequest(request), cancel);
    if (!exchanged.reply) return exchanged.failure;
    auto decoded = DecodeReply(*exchanged.reply);
    return decoded ? *decoded : Refusal(ShutdownReason::Error);
}

FrontDoorClient::FrontDoorClient(FrontDoorClientOptions options, FrontDoorRequest request) {
    // `thread` is the last member, so the flag, the mutex and the result exist before Run can
    // touch them.
    thread = std::thread([this, o = std::move(options), r = std::move(request)]() mutable { Run(std::move(o), std::move(r)); });
}

FrontDoorClient::~FrontDoorClient() {
    // Must precede the join, or a silent server would hold the destructor until the time-out.
    cancel = true;
    if (thread.joinable()) thread.join();
}

void FrontDoorClient::Run(FrontDoorClientOptions options, FrontDoorRequest request) {
    // A write to a closed connection must fail, not end the process.
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    // Blocks the signal for this thread alone, which is enough because SIGPIPE goes to the thread
    // that wrote.
    pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
    FrontDoorReply reply = ExchangeWithFrontDoor(options, request, cancel);
    // Locked only after the exchange, so Result() does not wait on the network.
    std::lock_guard lock(mutex);
    result = std::move(reply);
}

std::optional<FrontDoorReply> FrontDoorClient::Result() {
    std::lock_guard lock(mutex);
    return result;
}

}  // namespace plat::net
