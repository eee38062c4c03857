/*
 * Links transports straight to a ChatServerCore in the same process. Open, Send and Close call the
 * core at once; its answers come back through the host callbacks into the connection's inbox and
 * wait there for Drain. The map from id to inbox decides who still receives: once an id is erased,
 * frames for it are dropped.
 */
#include "platform/chat/InProcTransport.h"

namespace plat::chat {

class InProcTransport final : public Transport {
public:
    explicit InProcTransport(std::shared_ptr<InProcChatService> s) : service(std::move(s)) {}
    ~InProcTransport() override { Close(); }

    void Open() override {
        Close();
        id = service->nextId++;
        // The inbox is registered and given its Opened event before the core hears of the
        // connection, so whatever the core sends from inside that call is kept and comes after the
        // event.
        service->inboxes[id] = &inbox;
        inbox.push_back({TransportEvent::Kind::Opened, {}});
        service->core->Opened(id);
    }
    void Close() override {
        if (!id) return;
        // The map points at this object's inbox, so the entry must go before the transport does.
        service->inboxes.erase(id);
        service->core->Closed(std::exchange(id, 0));
    }
    void Send(const Json& message) override {
        if (id) service->core->Received(id, message.dump());
    }
    void Drain(std::vector<TransportEvent>& out) override {
        for (auto& e : inbox) out.push_back(std::move(e));
        inbox.clear();
    }

private:
    std::shared_ptr<InProcChatService> service;
    ConnId id = 0;
    std::vector<TransportEvent> inbox;
};

std::shared_ptr<InProcChatService> InProcChatService::Make(ChatServiceSettings settings, NameVerifier verifier) {
    std::shared_ptr<InProcChatService> s(new InProcChatService());
    ChatServerCore::Host host;
    // A raw pointer, as the service owns the core that holds these callbacks; a shared_ptr here
    // would form a cycle that is never freed.
    InProcChatService* raw = s.get();
    host.send = [raw](ConnId id, const Json& j) {
        auto it = raw->inboxes.find(id);
        if (it != raw->inboxes.end()) it->second->push_back({TransportEvent::Kind::Frame, j.dump()});
    };
    host.close = [raw](ConnId id) {
        auto it = raw->inboxes.find(id);
        if (it == raw->inboxes.end()) return;
        it->second->push_back({TransportEvent::Kind::Closed, {}});
        raw->inboxes.erase(it);
    };
    host.nowMs = [raw] { return raw->nowMs; };
    s->core = std::make_unique<ChatServerCore>(std::move(settings), std::move(host), std::move(verifier));
    return s;
}

std::unique_ptr<Transport> InProcChatService::OpenTransport() {
    return std::make_unique<InProcTransport>(shared_from_this());
}

void InProcChatService::DropAll() {
    // Walks a copy, because erasing from `inboxes` would invalidate the iterator of a loop over
    // it.
    auto open = inboxes;
    for (auto& [id, inbox] : open) {
        inbox->push_back({TransportEvent::Kind::Closed, {}});
        inboxes.erase(id);
        core->Closed(id);
    }
}

}  // namespace plat::chat
