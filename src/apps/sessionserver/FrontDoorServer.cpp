/*
 * Serves TLS clients from a single poll thread, taking one framed request per connection and
 * sending one framed reply. Loop accepts sockets and calls Step, which resumes a client's
 * handshake, reading or writing wherever the non-blocking socket left off. Decide hands an
 * acceptable request to the verifier, whose callback runs Admit, queues the reply in `done` under
 * doneMutex and wakes the loop to send it. The client list is used by the loop thread alone until
 * Stop has joined it, so the callback carries a client's id and not a pointer.
 */
#include "apps/sessionserver/FrontDoorServer.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>

#include "game/core/SessionIdentity.h"
#include "platform/net/Wire.h"

namespace sessionserver {

using plat::net::FrontDoorReply;
using plat::net::FrontDoorRequest;
using plat::net::Refusal;
using plat::net::ShutdownReason;
using plat::net::VerifyResult;

namespace {

using Clock = std::chrono::steady_clock;
constexpr size_t kMaxClients = 1024;

// The peer's address as text, without the port.
std::string AddressText(const sockaddr_storage& addr) {
    // Zero-filled, so an address family other than the two below gives an empty text.
    char text[INET6_ADDRSTRLEN] = {};
    if (addr.ss_family == AF_INET)
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in&>(addr).sin_addr, text, sizeof text);
    else if (addr.ss_family == AF_INET6)
        inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6&>(addr).sin6_addr, text, sizeof text);
    return text;
}

}  // namespace

// The caller owns the returned context and must free it; on failure it is freed here.
SSL_CTX* MakeServerTlsContext(const std::string& certificate, const std::string& key, std::string& error) {
    SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
    if (!ctx) {
        error = "no TLS context: " + plat::net::TlsErrorText();
        return nullptr;
    }
    SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION);
    // The key check compares the loaded key with the loaded certificate, so it has to come after
    // both.
    if (SSL_CTX_use_certificate_chain_file(ctx, certificate.c_str()) != 1 ||
        SSL_CTX_use_PrivateKey_file(ctx, key.c_str(), SSL_FILETYPE_PEM) != 1 || SSL_CTX_check_private_key(ctx) != 1) {
        error = "the certificate " + certificate + " or its key could not be used: " + plat::net::TlsErrorText();
        SSL_CTX_free(ctx);
        return nullptr;
    }
    return ctx;
}

// One connection's state. It moves from the handshake to collecting `in`, then usually to
// `waiting`, and ends in `closing` while `out` is sent; a refusal or a service answer skips the
// waiting.
struct FrontDoorServer::Client {
    uint64_t id = 0;
    // Finished or failed connections store -fd - 1 here: 7 becomes -8. The negative value marks
    // the client for removal, and the same formula gives 7 back for closing.
    int fd = -1;
    SSL* ssl = nullptr;
    bool handshaken = false;
    bool waiting = false;  // on the verifier
    bool closing = false;
    std::string region;
    std::string address;  // the peer's, without the port
    std::vector<uint8_t> in;
    std::vector<uint8_t> out;
    size_t written = 0;
    // Set once on accepting and not extended by arriving bytes.
    Clock::time_point deadline;
    // The event Step needs next. TLS may need to write in order to read, and the reverse, so this
    // follows the last call's result and not the phase.
    short want = POLLIN;
};

FrontDoorServer::FrontDoorServer(FrontDoorSettings s, AccountVerifier& v, TicketStore& t,
                                 std::function<size_t()> open, Log l)
    : settings(std::move(s)), verifier(v), tickets(t), openConnections(std::move(open)), log(std::move(l)) {}

// The loop thread creates its TLS sessions from ctx, so it must have ended before ctx is freed.
FrontDoorServer::~FrontDoorServer() {
    Stop();
    if (ctx) SSL_CTX_free(ctx);
}

bool FrontDoorServer::Start(std::string& error) {
    ctx = MakeServerTlsContext(settings.certificate, settings.key, error);
    if (!ctx) return false;
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    std::string service = std::to_string(settings.port);
    if (getaddrinfo(settings.host.c_str(), service.c_str(), &hints, &found) != 0 || !found) {
        error = "the front door's address " + settings.host + " is unknown";
        return false;
    }
    listenFd = socket(found->ai_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    int one = 1;
    if (listenFd >= 0) setsockopt(listenFd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    bool ok = listenFd >= 0 && bind(listenFd, found->ai_addr, found->ai_addrlen) == 0 && listen(listenFd, 64) == 0;
    freeaddrinfo(found);
    if (!ok) {
        error = "the front door cannot listen on " + settings.host + ":" + service + ": " + std::strerror(errno);
        if (listenFd >= 0) close(listenFd);
        listenFd = -1;
        return false;
    }
    // With port 0 the system picks a free port, so the real one is read back for Port().
    sockaddr_storage bound{};
    socklen_t len = sizeof bound;
    getsockname(listenFd, reinterpret_cast<sockaddr*>(&bound), &len);
    boundPort = ntohs(bound.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port
                                                  : reinterpret_cast<sockaddr_in*>(&bound)->sin_port);
    // Created before the thread starts, because Loop polls it and verifier callbacks write to it.
    wakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    thread = std::thread([this] { Loop(); });
    return true;
}

// Does nothing unless the thread runs, so a second call is harmless. The join comes before the
// clients are freed because Loop uses them without a lock.
void FrontDoorServer::Stop() {
    if (!thread.joinable()) return;
    stopping = true;
    Wake();
    thread.join();
    for (auto& c : clients) {
        SSL_free(c->ssl);
        close(c->fd);
    }
    clients.clear();
    close(listenFd);
    listenFd = -1;
    // A verifier thread may still answer (Wake): it writes to the wake-up
    // descriptor only under the lock, so it never sees a closed one.
    std::lock_guard lock(doneMutex);
    close(wakeFd);
    wakeFd = -1;
}

// Writes to an eventfd add up in one counter, so several wake-ups before the loop's next read
// merge into one. The result is ignored: a write refused because the counter is full means a
// wake-up is already pending.
void FrontDoorServer::Wake() {
    uint64_t one = 1;
    if (wakeFd >= 0) (void)!write(wakeFd, &one, sizeof one);
}

// Only queues the reply. Setting `closing` turns Step from reading to writing, so the caller, or a
// later poll round, must run Step to send it.
void FrontDoorServer::AnswerText(Client& c, const std::string& text) {
    c.out = plat::net::FrameText(text);
    c.written = 0;
    c.closing = true;
    ++answered;
}

void FrontDoorServer::Answer(Client& c, const FrontDoorReply& reply) {
    AnswerText(c, plat::net::EncodeReply(reply));
    if (!reply.ok) log(std::string("front door: refused a client (") + plat::net::ToString(reply.reason) + ")");
}

// Runs in the verifier's callback, away from the loop thread, so it touches no Client. A
// configured `admit` decides alone; otherwise the ticket is issued here, and an empty one becomes
// a refusal.
FrontDoorReply FrontDoorServer::Admit(const std::string& region, const std::string& session,
                                      const VerifyResult& result) {
    if (!result.ok) return Refusal(result.reason);
    if (settings.admit) return settings.admit(region, session, result.identity);
    FrontDoorReply reply;
    reply.ok = true;
    reply.reason = ShutdownReason::Ok;
    reply.ticket = tickets.Issue(result.identity, region);
    if (reply.ticket.empty()) return Refusal(ShutdownReason::Error);
    if (auto it = settings.regionAddresses.find(region); it != settings.regionAddresses.end())
        plat::net::SplitHostPort(it->second, reply.udpHost, reply.udpPort);
    reply.ttl = plat::net::kTicketLifeSeconds;
    return reply;
}

// The cheap checks come first, so a request refused by them costs no verification. An empty
// appName or appVersion setting accepts any value, and an unset openConnections means no capacity
// check. The limit is exclusive: with maxConnections 10000, a client is refused once 10000 are
// open.
void FrontDoorServer::Decide(Client& c, const FrontDoorRequest& r) {
    if (r.protocol != plat::net::kProtocolVersion || (!settings.appName.empty() && r.appName != settings.appName) ||
        (!settings.appVersion.empty() && r.appVersion != settings.appVersion))
        return Answer(c, Refusal(ShutdownReason::IncompatibleConfiguration));
    if (!settings.regionAddresses.count(r.region)) return Answer(c, Refusal(ShutdownReason::InvalidRegion));
    if (openConnections && openConnections() >= settings.maxConnections)
        return Answer(c, Refusal(ShutdownReason::MaxConcurrentUsers));
    if (!game::SessionAuthRequirements().IsMetBy(r.auth)) return Answer(c, Refusal(ShutdownReason::InvalidAuthentication));
    c.waiting = true;
    c.region = r.region;
    uint64_t id = c.id;
    verifier.Submit(r.auth, [this, id, region = r.region, session = r.session](VerifyResult result) {
        FrontDoorReply reply = Admit(region, session, result);
        // Held across Wake as well, because Stop closes wakeFd under the same lock; an answer
        // arriving later finds -1 and writes nothing.
        std::lock_guard lock(doneMutex);
        done.emplace_back(id, std::move(reply));
        Wake();
    });
}

// Advances one client as far as its socket allows and returns when it would block, waits for the
// verifier or is finished. The calls to itself go one level deep, since each follows an answer
// that set `closing`, and that branch ends without another.
void FrontDoorServer::Step(Client& c) {
    // A TLS call that did not complete: wait for the socket to be readable
    // or writable again, or drop the client (below) when the call failed.
    auto afterSslCall = [&c](int rc) {
        int err = SSL_get_error(c.ssl, rc);
        if (err == SSL_ERROR_WANT_READ) c.want = POLLIN;
        else if (err == SSL_ERROR_WANT_WRITE) c.want = POLLOUT;
        else c.fd = -c.fd - 1;
        plat::net::TlsErrorText();
    };
    if (!c.handshaken) {
        int rc = SSL_accept(c.ssl);
        if (rc != 1) {
            afterSslCall(rc);
            return;
        }
        c.handshaken = true;
    }
    if (c.closing) {
        // After a blocked write, OpenSSL expects the same call again. Neither `out` nor `written`
        // changes in between, so the retry passes the same bytes.
        while (c.written < c.out.size()) {
            size_t n = 0;
            int rc = SSL_write_ex(c.ssl, c.out.data() + c.written, c.out.size() - c.written, &n);
            if (rc != 1) {
                afterSslCall(rc);
                return;
            }
            c.written += n;
        }
        // Sends the closing alert without waiting for the peer's.
        SSL_shutdown(c.ssl);
        c.fd = -c.fd - 1;  // done
        return;
    }
    if (c.waiting) return;
    // Reads on until the frame is complete or TLS asks to wait: bytes already decrypted inside the
    // TLS layer do not make the socket readable, so poll would not report them.
    for (;;) {
        uint8_t buf[4096];
        size_t n = 0;
        int rc = SSL_read_ex(c.ssl, buf, sizeof buf, &n);
        if (rc != 1) {
            afterSslCall(rc);
            return;
        }
        c.in.insert(c.in.end(), buf, buf + n);
        // No value means a malformed frame, 0 an incomplete one. Otherwise it is the whole length
        // including the 4-byte header: 14 leaves 10 bytes of text.
        auto frame = plat::net::CompleteFrameLength(c.in);
        if (!frame) {
            Answer(c, Refusal(ShutdownReason::Error));
            return Step(c);
        }
        if (*frame == 0) continue;
        const std::string_view text(reinterpret_cast<const char*>(c.in.data()) + 4, *frame - 4);
        // Runs on the loop thread, so other clients stand still until it returns.
        if (settings.serviceRequest) {
            if (auto answer = settings.serviceRequest(text)) {
                AnswerText(c, *answer);
                return Step(c);
            }
        }
        auto request = plat::net::DecodeRequest(text);
        if (!request) Answer(c, Refusal(ShutdownReason::Error));
        else Decide(c, *request);
        // A refusal has set `closing` and is sent now; an accepted request waits for Loop to
        // deliver the verifier's result.
        return c.closing ? Step(c) : void();
    }
}

void FrontDoorServer::Loop() {
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    // Writing to a connection the peer has closed raises SIGPIPE, which would end the process;
    // blocked, the write just fails.
    pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
    std::vector<pollfd> fds;
    while (!stopping) {
        fds.clear();
        // Slot 0 is the listener, slot 1 the wake-up and slot i + 2 belongs to clients[i]. The
        // client list must keep its order until the revents have been read.
        fds.push_back({listenFd, POLLIN, 0});
        fds.push_back({wakeFd, POLLIN, 0});
        for (auto& c : clients) fds.push_back({c->fd, static_cast<short>(c->waiting ? 0 : c->want), 0});
        // The time-out lets deadlines be checked when nothing arrives.
        poll(fds.data(), fds.size(), 200);
        if (stopping) break;
        if (fds[1].revents) {
            uint64_t v;
            (void)!read(wakeFd, &v, sizeof v);
        }
        // Verifier results.
        std::vector<std::pair<uint64_t, FrontDoorReply>> results;
        {
            // Swapping keeps the lock short: the TLS writes and logging below run without it.
            std::lock_guard lock(doneMutex);
            results.swap(done);
        }
        for (auto& [id, reply] : results)
            for (auto& c : clients)
                if (c->id == id && c->waiting) {
                    c->waiting = false;
                    Answer(*c, reply);
                    Step(*c);
                }
        for (size_t i = 0; i < clients.size(); ++i) {
            Client& c = *clients[i];
            short revents = fds[i + 2].revents;
            // A client finished by the results above already has a negative descriptor and is
            // skipped.
            if (c.fd >= 0 && revents) Step(c);
        }
        // Drop the finished, failed and silent ones.
        auto now = Clock::now();
        std::erase_if(clients, [&](const std::unique_ptr<Client>& c) {
            // The deadline does not count while the verifier holds the request.
            bool gone = c->fd < 0 || (!c->waiting && now > c->deadline);
            if (gone) {
                SSL_free(c->ssl);
                close(c->fd < 0 ? -c->fd - 1 : c->fd);
            }
            return gone;
        });
        if (fds[0].revents & POLLIN) {
            for (;;) {
                sockaddr_storage peer{};
                socklen_t peerLength = sizeof peer;
                int fd = accept4(listenFd, reinterpret_cast<sockaddr*>(&peer), &peerLength,
                                 SOCK_NONBLOCK | SOCK_CLOEXEC);
                if (fd < 0) break;
                std::string address = AddressText(peer);
                // Counted after the removal above, so ended connections no longer use up the
                // limit. With a limit of 8, the ninth open connection from one address is closed
                // at once.
                const auto fromAddress = std::count_if(clients.begin(), clients.end(),
                                                       [&](const auto& other) { return other->address == address; });
                if (clients.size() >= kMaxClients || static_cast<size_t>(fromAddress) >= settings.maxClientsPerAddress) {
                    close(fd);
                    continue;
                }
                auto c = std::make_unique<Client>();
                c->id = nextClient++;
                c->fd = fd;
                c->address = std::move(address);
                c->ssl = SSL_new(ctx);
                SSL_set_fd(c->ssl, fd);
                SSL_set_accept_state(c->ssl);
                c->deadline = now + std::chrono::milliseconds(settings.idleTimeoutMs);
                // Starts the handshake right away. If it fails, the client still joins the list
                // with a negative descriptor, which poll ignores, and the next round removes it.
                Step(*c);
                clients.push_back(std::move(c));
            }
        }
    }
}

}  // namespace sessionserver
