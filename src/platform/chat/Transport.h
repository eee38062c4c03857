#pragma once
// The chat client's link to the service. The real one (TlsTransport) runs
// its socket on its own thread and queues what arrives; the in-process one
// (InProcTransport) hands frames straight to a server core, so tests of the
// game's chat run on one thread.
#include <memory>
#include <string>
#include <vector>

#include "platform/chat/ChatTypes.h"

namespace plat::chat {

struct TransportEvent {
    enum class Kind { Opened, Frame, Closed };
    Kind kind = Kind::Frame;
    std::string body;  // a frame's JSON text
};

class Transport {
public:
    virtual ~Transport() = default;
    // Starts a connection attempt; Opened, or Closed when it fails, follows.
    virtual void Open() = 0;
    // Closes the connection at once; no event follows.
    virtual void Close() = 0;
    virtual void Send(const Json& message) = 0;
    // Appends what has arrived since the last call (main thread).
    virtual void Drain(std::vector<TransportEvent>& out) = 0;
};

struct TlsTransportOptions {
    std::string host = "127.0.0.1";
    uint16_t port = 0;
    // Trusted certificates (PEM); empty: the system's trust store. The
    // server's certificate and its name are always checked.
    std::string caFile;
    int connectTimeoutMs = 10'000;
};

std::unique_ptr<Transport> MakeTlsTransport(TlsTransportOptions options);

}  // namespace plat::chat
