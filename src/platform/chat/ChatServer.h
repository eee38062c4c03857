#pragma once
// The chat service over TLS: one event-loop thread that accepts, handshakes,
// reads and writes every connection with poll and non-blocking OpenSSL, and
// hands the frames to a ChatServerCore. A connection silent for the idle
// time-out, or one that sends a malformed or over-size frame, is closed.
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/chat/ChatServerCore.h"

namespace plat::chat {

struct ChatServerOptions {
    std::string host = "127.0.0.1";
    uint16_t port = 0;  // 0: any free port (tests)
    std::string certificate, key;  // PEM files
    int idleTimeoutMs = 90'000;
    size_t maxConnections = 1024;
};

class ChatServer {
public:
    using Log = std::function<void(const std::string&)>;
    ChatServer(ChatServerOptions options, ChatServiceSettings settings, NameVerifier verifier = {}, Log log = {});
    ~ChatServer();
    ChatServer(const ChatServer&) = delete;
    ChatServer& operator=(const ChatServer&) = delete;

    bool Start(std::string& error);
    void Stop();
    uint16_t Port() const { return port; }
    // Runs `task` with the core on the loop's thread (operator tools, tests).
    void Post(std::function<void(ChatServerCore&)> task);

private:
    struct Impl;
    std::shared_ptr<Impl> impl;
    uint16_t port = 0;
};

}  // namespace plat::chat
