#pragma once
// The chat service inside the session server process: its own thread and
// port, the front door's certificate, and the same account verifier, so a
// chat name is attested exactly as a session identity is. It runs when the
// settings name "chatListen"; otherwise the server hosts sessions only.
//
// Settings (the server's file): "chatListen" "host:port", "chatAppName"
// (default: the served application's name), "chatAppSecret" (the
// application's public id), "chatData" (a folder for display ids, pending
// whispers and reports). The secret is never logged.
#include <memory>
#include <string>

#include "apps/sessionserver/AccountVerifier.h"
#include "apps/sessionserver/ServerSettings.h"
#include "platform/chat/ChatServer.h"

namespace sessionserver {

class ChatModule {
public:
    using Log = std::function<void(const std::string&)>;
    ChatModule(std::string settingsPath, const ServerSettings& server, AccountVerifier& verifier, Log log);
    ~ChatModule();
    // True when the chat is not configured or listens; false with `error`.
    bool Start(std::string& error);
    uint16_t Port() const { return server ? server->Port() : 0; }

private:
    std::string settingsPath;
    ServerSettings serverSettings;
    AccountVerifier& verifier;
    Log log;
    std::unique_ptr<plat::chat::ChatServer> server;
};

// The chat name the service gives a verified identity: its rank tag and
// its user name.
std::string AttestedChatName(const plat::net::PlayerIdentity& identity);

}  // namespace sessionserver
