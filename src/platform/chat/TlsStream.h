#pragma once
// One TLS connection on a non-blocking socket, moved along by poll: the
// chat client's I/O thread and the chat server's loop both drive theirs
// with Pump() whenever poll says the socket is ready.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

typedef struct ssl_st SSL;
typedef struct ssl_ctx_st SSL_CTX;

namespace plat::chat {

class TlsStream {
public:
    // Takes `fd` and `ssl` (already bound to each other).
    TlsStream(int fd, SSL* ssl, bool serverSide);
    ~TlsStream();
    TlsStream(const TlsStream&) = delete;
    TlsStream& operator=(const TlsStream&) = delete;

    // Handshakes, reads and writes as far as the socket allows; false once
    // the connection is over (closed by the peer, failed, or a bad frame).
    bool Pump();
    void Queue(const std::vector<uint8_t>& bytes);
    // The bodies of the complete frames read so far.
    std::vector<std::string> TakeFrames();
    // What poll should wait for.
    short PollEvents() const;
    int Fd() const { return fd; }
    bool Handshaken() const { return handshaken; }
    bool Failed() const { return failed; }
    size_t Pending() const { return out.size(); }

private:
    bool Handshake();
    bool ReadSome();
    bool WriteSome();

    int fd;
    SSL* ssl;
    bool serverSide;
    bool handshaken = false;
    bool failed = false;
    bool wantWriteToRead = false;
    std::vector<uint8_t> in, out;
    std::vector<std::string> frames;
};

// A TCP connection to host:port with a time-out; -1 on failure.
int ConnectTcp(const std::string& host, uint16_t port, int timeoutMs);
// A listening socket on host:port (0: any free port); -1 on failure. The
// bound port is written to `bound`.
int ListenTcp(const std::string& host, uint16_t port, uint16_t& bound);
// A client context that verifies the server against `caFile` (PEM) or, when
// it is empty, the system's trust store; null on failure.
std::shared_ptr<SSL_CTX> ClientContext(const std::string& caFile);
// A server context with this certificate chain and key (PEM files).
std::shared_ptr<SSL_CTX> ServerContext(const std::string& certificate, const std::string& key, std::string& error);
// A client SSL on `fd` that checks the certificate names `host`.
SSL* ClientSsl(SSL_CTX* ctx, int fd, const std::string& host);
// The OpenSSL error queue as text, emptied.
std::string TlsErrors();

}  // namespace plat::chat
