/*
 * Drives one TLS connection over a non-blocking socket, and makes the sockets and OpenSSL contexts
 * for it. The owner queues framed bytes, calls Pump when poll reports the socket ready, takes the
 * finished frame bodies and asks PollEvents what to wait for next. Pump completes the handshake
 * before it moves data, and once `failed` is set it returns false at once. On the client side
 * ClientSsl comes last, as it needs both a context and a connected socket.
 */
#include "platform/chat/TlsStream.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "platform/chat/ChatTypes.h"

namespace plat::chat {

TlsStream::TlsStream(int f, SSL* s, bool server) : fd(f), ssl(s), serverSide(server) {}

TlsStream::~TlsStream() {
    if (ssl) {
        // SSL_shutdown must not follow a fatal error or come before the handshake is done. It is
        // called once, so the peer's close notice is not awaited.
        if (handshaken && !failed) SSL_shutdown(ssl);
        SSL_free(ssl);
    }
    // SSL_set_fd leaves the descriptor with the caller, so SSL_free does not close it.
    if (fd >= 0) ::close(fd);
    // The error queue belongs to the thread; entries left behind would mislead SSL_get_error for
    // another stream on it.
    ERR_clear_error();
}

// True means no failure so far, which includes a handshake still waiting for the socket;
// `handshaken` tells whether it is done.
bool TlsStream::Handshake() {
    int rc = serverSide ? SSL_accept(ssl) : SSL_connect(ssl);
    if (rc == 1) {
        handshaken = true;
        return true;
    }
    int err = SSL_get_error(ssl, rc);
    if (err == SSL_ERROR_WANT_READ || err == SSL_ERROR_WANT_WRITE) return true;
    failed = true;
    return false;
}

// Reads until OpenSSL asks for more input: bytes it has already taken off the socket are invisible
// to poll, so stopping earlier could leave a frame waiting while the socket is quiet.
bool TlsStream::ReadSome() {
    for (;;) {
        uint8_t buf[4096];
        size_t n = 0;
        int rc = SSL_read_ex(ssl, buf, sizeof buf, &n);
        if (rc == 1) {
            in.insert(in.end(), buf, buf + n);
            // Complete frames are split off at once, so a peer cannot make
            // the buffer grow beyond one frame.
            for (;;) {
                auto len = CompleteFrameLength(in);
                if (!len) {
                    failed = true;
                    return false;
                }
                if (*len == 0) break;
                frames.emplace_back(reinterpret_cast<const char*>(in.data()) + 4, *len - 4);
                in.erase(in.begin(), in.begin() + static_cast<std::ptrdiff_t>(*len));
            }
            continue;
        }
        int err = SSL_get_error(ssl, rc);
        if (err == SSL_ERROR_WANT_READ) return true;
        // TLS may have to send records of its own before it can read on, so PollEvents must then
        // ask for POLLOUT even with nothing queued.
        if (err == SSL_ERROR_WANT_WRITE) {
            wantWriteToRead = true;
            return true;
        }
        // An orderly close by the peer ends the stream but is no failure, so the destructor still
        // sends its own close notice. Frames already split off stay available to TakeFrames.
        failed = err != SSL_ERROR_ZERO_RETURN;
        return false;
    }
}

bool TlsStream::WriteSome() {
    while (!out.empty()) {
        size_t n = 0;
        int rc = SSL_write_ex(ssl, out.data(), out.size(), &n);
        if (rc == 1) {
            out.erase(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(n));
            continue;
        }
        int err = SSL_get_error(ssl, rc);
        if (err == SSL_ERROR_WANT_WRITE || err == SSL_ERROR_WANT_READ) return true;
        failed = true;
        return false;
    }
    return true;
}

bool TlsStream::Pump() {
    if (failed) return false;
    // Gives true while the handshake waits and false when it failed. If it completes in this call,
    // control falls through and data moves at once.
    if (!handshaken && (!Handshake() || !handshaken)) return !failed;
    wantWriteToRead = false;
    return WriteSome() && ReadSome() && WriteSome();
}

void TlsStream::Queue(const std::vector<uint8_t>& bytes) { out.insert(out.end(), bytes.begin(), bytes.end()); }

std::vector<std::string> TlsStream::TakeFrames() { return std::exchange(frames, {}); }

short TlsStream::PollEvents() const {
    short events = POLLIN;
    // After the handshake, POLLOUT is asked for only when there is something to write: an idle
    // socket is nearly always writable and would wake poll at once.
    if (!out.empty() || wantWriteToRead || !handshaken) events |= POLLOUT;
    return events;
}

// Tries the resolved addresses in turn and keeps the first that connects. The time-out is per
// address: at 5000 ms, two silent addresses can take 10 s, with the name lookup on top. The socket
// returned stays non-blocking, as TlsStream needs.
int ConnectTcp(const std::string& host, uint16_t port, int timeoutMs) {
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0 || !found) return -1;
    int result = -1;
    for (addrinfo* a = found; a && result < 0; a = a->ai_next) {
        int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0) continue;
        int rc = ::connect(fd, a->ai_addr, a->ai_addrlen);
        if (rc != 0 && errno == EINPROGRESS) {
            pollfd p{fd, POLLOUT, 0};
            int err = 0;
            socklen_t len = sizeof err;
            // A writable socket only says the attempt is over; SO_ERROR tells whether it
            // succeeded.
            if (::poll(&p, 1, timeoutMs) == 1 && ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) == 0 && err == 0)
                rc = 0;
        }
        if (rc == 0) {
            int one = 1;
            ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            result = fd;
        } else {
            ::close(fd);
        }
    }
    ::freeaddrinfo(found);
    return result;
}

int ListenTcp(const std::string& host, uint16_t port, uint16_t& bound) {
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV | AI_PASSIVE;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0 || !found) return -1;
    int fd = ::socket(found->ai_family, found->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, found->ai_protocol);
    int one = 1;
    // Must be set before bind; it lets a restarted server take its port again while old
    // connections are in TIME_WAIT.
    if (fd >= 0) ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (fd >= 0 && (::bind(fd, found->ai_addr, found->ai_addrlen) != 0 || ::listen(fd, 64) != 0)) {
        ::close(fd);
        fd = -1;
    }
    ::freeaddrinfo(found);
    if (fd < 0) return -1;
    // With port 0 the kernel picks the port, so the real one is read back from the socket.
    sockaddr_storage addr{};
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    bound = ntohs(addr.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&addr)->sin6_port
                                             : reinterpret_cast<sockaddr_in*>(&addr)->sin_port);
    return fd;
}

std::shared_ptr<SSL_CTX> ClientContext(const std::string& caFile) {
    std::shared_ptr<SSL_CTX> ctx(SSL_CTX_new(TLS_client_method()), SSL_CTX_free);
    if (!ctx) return nullptr;
    SSL_CTX_set_min_proto_version(ctx.get(), TLS1_2_VERSION);
    // Makes the handshake fail on a chain that does not verify. The name to match is set per
    // connection, in ClientSsl.
    SSL_CTX_set_verify(ctx.get(), SSL_VERIFY_PEER, nullptr);
    const bool trusted = caFile.empty() ? SSL_CTX_set_default_verify_paths(ctx.get()) == 1
                                        : SSL_CTX_load_verify_locations(ctx.get(), caFile.c_str(), nullptr) == 1;
    return trusted ? ctx : nullptr;
}

std::shared_ptr<SSL_CTX> ServerContext(const std::string& certificate, const std::string& key, std::string& error) {
    std::shared_ptr<SSL_CTX> ctx(SSL_CTX_new(TLS_server_method()), SSL_CTX_free);
    if (!ctx) {
        error = "no TLS context: " + TlsErrors();
        return nullptr;
    }
    SSL_CTX_set_min_proto_version(ctx.get(), TLS1_2_VERSION);
    // The key is loaded after the certificate and checked against it, so a mismatched pair is
    // reported here and not at the first handshake.
    if (SSL_CTX_use_certificate_chain_file(ctx.get(), certificate.c_str()) != 1 ||
        SSL_CTX_use_PrivateKey_file(ctx.get(), key.c_str(), SSL_FILETYPE_PEM) != 1 ||
        SSL_CTX_check_private_key(ctx.get()) != 1) {
        error = "the chat certificate or key cannot be used: " + TlsErrors();
        return nullptr;
    }
    return ctx;
}

SSL* ClientSsl(SSL_CTX* ctx, int fd, const std::string& host) {
    SSL* ssl = SSL_new(ctx);
    if (!ssl) return nullptr;
    SSL_set_fd(ssl, fd);
    in6_addr buf{};
    const bool literal = ::inet_pton(AF_INET, host.c_str(), &buf) == 1 || ::inet_pton(AF_INET6, host.c_str(), &buf) == 1;
    // Certificates list IP addresses apart from DNS names, and SNI carries host names only, so a
    // literal address takes its own branch.
    if (literal) {
        X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl), host.c_str());
    } else {
        SSL_set_tlsext_host_name(ssl, host.c_str());
        SSL_set1_host(ssl, host.c_str());
    }
    return ssl;
}

std::string TlsErrors() {
    std::string text;
    // ERR_get_error removes the oldest entry and gives 0 once the queue is empty.
    while (unsigned long e = ERR_get_error()) {
        char buf[256];
        ERR_error_string_n(e, buf, sizeof buf);
        if (!text.empty()) text += "; ";
        text += buf;
    }
    return text;
}

}  // namespace plat::chat
