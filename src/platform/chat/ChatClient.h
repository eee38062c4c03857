#pragma once
// The chat client: credentials, the user name, connecting with its own
// retries, requests, and typed subscriptions. Everything it raises runs on
// the main thread inside Service(), which drains the transport's queue.
//
// Order guarantees the game relies on: a subscription added while an event
// is dispatched receives the following events of the same drain; one
// removed during a drain is never called again.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <typeindex>
#include <vector>

#include "platform/chat/ChatTypes.h"
#include "platform/chat/Transport.h"
#include "platform/core/Event.h"

namespace plat::chat {

struct ChatClientOptions {
    // Seconds on a steady clock; the retries' back-off is measured on it.
    std::function<double()> clock;
    std::function<void(const std::string&)> log;
    // The heartbeat's period; 0 leaves it off (tests with a fake transport).
    double heartbeatSeconds = 15.0;
};

// How a world finds its chat service: empty when none is configured, and
// then no chat connects.
struct ChatEnvironment {
    std::function<std::unique_ptr<Transport>()> openTransport;
};

class ChatClient {
public:
    ChatClient(std::unique_ptr<Transport> transport, ChatClientOptions options = {});
    ~ChatClient();
    ChatClient(const ChatClient&) = delete;
    ChatClient& operator=(const ChatClient&) = delete;

    void SetCredentials(std::string appName, std::string appSecret, std::string userId);
    void SetAccountProof(AccountProof proof);
    // False (and a log line) for a blank name.
    bool SetUserName(const std::string& name);
    void Connect();
    void Disconnect();
    // Main thread, every frame.
    void Service();
    bool IsConnected() const { return state == State::Connected; }

    void JoinChannel(const std::string& channel);
    void LeaveChannel(const std::string& channel);
    void CreateChannel(const std::string& channel);
    void SendChatMessage(const std::string& channel, const std::string& content);
    void SendWhisper(const std::string& to, const std::string& content);
    void SendWhisperReceived(const MessageId& id);
    void ReportMessage(const MessageId& id, const std::string& description);
    void RequestChannelInfo(const std::string& channel);
    void Whois(const std::string& displayId);
    void SetCustomStatus(const std::string& status);

    // Typed subscriptions: Welcome, SetUserNameAnswer, ChatMessage,
    // WhisperMessage, UserSilenceInfo. Each id is unique.
    template <class T>
    uint64_t Subscribe(std::function<void(const T&)> handler) {
        return AddSubscription(std::type_index(typeid(T)),
                               [h = std::move(handler)](const void* m) { h(*static_cast<const T*>(m)); });
    }
    void Unsubscribe(uint64_t id);

    Event<const std::vector<ChannelInfo>&> OnConnectionAccepted;
    Event<const ChannelInfo&, bool, bool> OnChannelJoined;  // info, canLeave, isSilenced
    Event<const std::string&> OnChannelLeft;
    Event<const ChannelInfo&> OnChannelInfo;
    Event<const UserInfo&> OnUserInfo;

    // The retry back-off now waiting (seconds), for tests and the log.
    double RetryDelay() const { return retryDelay; }

private:
    enum class State { Idle, Connecting, Connected, Waiting };
    struct Sub {
        uint64_t id;
        std::type_index type;
        std::function<void(const void*)> fn;
        bool alive = true;
    };
    uint64_t AddSubscription(std::type_index type, std::function<void(const void*)> fn);
    template <class T>
    void Dispatch(const T& message);
    void Request(Json message);
    void OnOpened();
    void OnClosed();
    void Handle(const Json& frame);
    double Now() const;
    void Log(const std::string& line) const;
    void StartHeartbeat();
    void StopHeartbeat();

    std::unique_ptr<Transport> transport;
    ChatClientOptions options;
    State state = State::Idle;
    std::string appName, appSecret, userId, userName;
    AccountProof proof;
    double retryDelay = 1.0;
    double retryAt = 0.0;
    uint64_t nextSubId = 1;
    std::vector<std::shared_ptr<Sub>> subs;
    std::vector<TransportEvent> drained;

    // The heartbeat's thread only raises a flag; Service sends the ping.
    std::thread heartbeat;
    std::mutex heartbeatMutex;
    std::condition_variable heartbeatWake;
    bool heartbeatStop = false;
    bool pingDue = false;
};

}  // namespace plat::chat
