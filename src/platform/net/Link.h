#pragma once
// A runner's connection to a session service. The in-process service and
// the UDP transport both provide one; the runner never asks which.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/net/SessionTypes.h"

namespace plat::net {

struct ConnectRequest {
    std::string region;
    std::string appVersion;
    PlayerIdentity identity;  // what the peer declares about itself
    AuthValues auth;
    // The session the start will name; empty when it only joins a lobby. A
    // service of several hosts sends the connection to the one holding it.
    std::string session;
};

class ILink {
public:
    virtual ~ILink() = default;
    // Opens the connection; the service answers HelloAck or Refused.
    virtual void Connect(const ConnectRequest& request) = 0;
    // One packet of messages, delivered in send order.
    virtual void Send(std::vector<uint8_t> packet) = 0;
    // The next packet that has arrived, if any.
    virtual bool Poll(std::vector<uint8_t>& packet) = 0;
    virtual void Close() = 0;
    virtual double RttSeconds() const = 0;
    // The address turned the connection away before any service answered
    // (nothing listening there, or a server that is closing).
    virtual bool ConnectionRefused() const { return false; }
    virtual uint64_t BytesSent() const = 0;
    // Frame hooks for services that the runner drives itself.
    virtual void BeginFrame(uint64_t /*frame*/, int64_t /*nowUs*/) {}
    virtual void EndFrame() {}
};

// The Hello message of a connect request (the in-process front door reads
// the authentication values inline).
std::vector<uint8_t> EncodeHello(const ConnectRequest& request);

}  // namespace plat::net
