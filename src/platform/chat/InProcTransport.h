#pragma once
// The chat service inside the process: a ChatServerCore whose connections
// are InProc transports. Everything happens on the caller's thread, in
// order, so a headless world and its tests chat without sockets or threads.
#include <map>
#include <memory>
#include <vector>

#include "platform/chat/ChatServerCore.h"
#include "platform/chat/Transport.h"

namespace plat::chat {

class InProcChatService : public std::enable_shared_from_this<InProcChatService> {
public:
    static std::shared_ptr<InProcChatService> Make(ChatServiceSettings settings, NameVerifier verifier = {});

    std::unique_ptr<Transport> OpenTransport();
    ChatServerCore& Core() { return *core; }
    // Cuts every connection, as a lost network would.
    void DropAll();
    // The clock the core stamps messages with (UTC ms); tests move it.
    int64_t nowMs = 1'700'000'000'000;

private:
    friend class InProcTransport;
    InProcChatService() = default;
    std::unique_ptr<ChatServerCore> core;
    std::map<ConnId, std::vector<TransportEvent>*> inboxes;
    ConnId nextId = 1;
};

}  // namespace plat::chat
