/*
 * Keeps a chat session alive over a Transport and turns its frames into typed messages and events.
 * Connect opens the transport, and from then on the owner must keep calling Service, which reopens
 * lost connections, sends due pings and handles drained transport events. Incoming frames go
 * through Handle to Dispatch or to an event member; outgoing requests go through Request, which
 * drops them unless connected. The heartbeat thread shares only a flag and a stop signal with the
 * rest, under heartbeatMutex.
 */
#include "platform/chat/ChatClient.h"

#include <algorithm>

namespace plat::chat {

namespace {

// In seconds. After a connection that opened, failed attempts wait 1, 2, 4, 8, 16 and then 30 each
// time.
constexpr double kMaxRetryDelay = 30.0;

// A steady clock is not moved by changes to the system time, so retry delays keep their length.
double SteadySeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace

ChatClient::ChatClient(std::unique_ptr<Transport> t, ChatClientOptions o) : transport(std::move(t)), options(std::move(o)) {
    if (!options.clock) options.clock = SteadySeconds;
}

// Disconnecting joins the heartbeat thread, which uses this object; destroying a std::thread that
// is still joinable would end the program.
ChatClient::~ChatClient() { Disconnect(); }

double ChatClient::Now() const { return options.clock(); }

void ChatClient::Log(const std::string& line) const {
    if (options.log) options.log(line);
}

// Only stores the values. They are sent in the next hello, so a connection already open keeps the
// old ones.
void ChatClient::SetCredentials(std::string name, std::string secret, std::string user) {
    appName = std::move(name);
    appSecret = std::move(secret);
    userId = std::move(user);
}

void ChatClient::SetAccountProof(AccountProof p) { proof = std::move(p); }

bool ChatClient::SetUserName(const std::string& name) {
    if (IsBlank(name)) {
        Log("Chat: a blank user name is refused");
        return false;
    }
    // Kept even while offline, so that the hello of each later connection carries it. Returning
    // true means the name was not blank, not that the service took it.
    userName = name;
    if (state == State::Connected) Request({{"t", "setName"}, {"name", name}});
    return true;
}

void ChatClient::Connect() {
    // A call while connecting, connected or waiting to retry changes nothing.
    if (state != State::Idle) return;
    if (userId.empty()) {
        Log("Chat: no user id to connect with");
        return;
    }
    state = State::Connecting;
    transport->Open();
}

void ChatClient::Disconnect() {
    StopHeartbeat();
    if (state == State::Connected) transport->Send({{"t", "bye"}});
    transport->Close();
    // Being Idle is what makes OnClosed ignore the close event that may still arrive, so no retry
    // follows a wanted disconnect.
    state = State::Idle;
}

void ChatClient::OnOpened() {
    state = State::Connected;
    retryDelay = 1.0;
    // Starts as an explicit array so that an empty proof is sent as [] and not as null.
    Json account = Json::array();
    for (auto& [k, v] : proof) account.push_back(Json::array({k, v}));
    Json hello = {{"t", "hello"},   {"protocol", kProtocol}, {"appName", appName}, {"appSecret", appSecret},
                  {"userId", userId}, {"account", std::move(account)}};
    if (!userName.empty()) hello["userName"] = userName;
    // Sent directly, ahead of requests made by later handlers, so the service learns who is
    // connecting first.
    transport->Send(hello);
    StartHeartbeat();
}

void ChatClient::OnClosed() {
    StopHeartbeat();
    if (state == State::Idle) return;
    // Retries are silent: one line for the log, nothing for the player.
    state = State::Waiting;
    // Uses the current delay and doubles it afterwards: a delay of 16 waits 16 seconds now and 30
    // the next time.
    retryAt = Now() + retryDelay;
    Log("Chat: connection lost or refused; retrying in " + std::to_string(static_cast<int>(retryDelay)) + " s");
    retryDelay = std::min(retryDelay * 2.0, kMaxRetryDelay);
}

void ChatClient::Service() {
    if (state == State::Waiting && Now() >= retryAt) {
        state = State::Connecting;
        transport->Open();
    }
    bool ping = false;
    {
        std::lock_guard lock(heartbeatMutex);
        // Taking and clearing the flag under one lock merges several missed periods into a single
        // ping. It is cleared even when not connected, so an old ping is not saved up.
        ping = std::exchange(pingDue, false);
    }
    if (ping && state == State::Connected) transport->Send({{"t", "ping"}});

    drained.clear();
    transport->Drain(drained);
    // Handlers may call back into the client (join, send): the drained list
    // is ours until the loop ends.
    std::vector<TransportEvent> events = std::move(drained);
    for (auto& e : events) {
        // The remaining events of this batch are dropped with the connection.
        if (state == State::Idle) break;  // a handler disconnected
        switch (e.kind) {
            case TransportEvent::Kind::Opened:
                OnOpened();
                break;
            case TransportEvent::Kind::Closed:
                OnClosed();
                break;
            case TransportEvent::Kind::Frame:
                if (auto j = ParseBody(e.body)) Handle(*j);
                else Log("Chat: a malformed frame was ignored");
                break;
        }
    }
}

// Routes one frame by its type t, which must be present as a string. Unknown types and frames
// lacking the needed parts are passed over without a log line.
void ChatClient::Handle(const Json& j) {
    const std::string& t = *StringField(j, "t");
    if (t == "chat") {
        if (auto m = ReadChatMessage(j)) Dispatch(*m);
    } else if (t == "whisper") {
        if (auto m = ReadWhisperMessage(j)) Dispatch(*m);
    } else if (t == "welcome" || t == "nameAnswer") {
        auto* id = StringField(j, "displayId");
        if (!id) return;
        // Both frames carry just an id but become different types, so a subscriber to one does not
        // hear the other.
        if (t == "welcome") Dispatch(Welcome{*id});
        else Dispatch(SetUserNameAnswer{*id});
    } else if (t == "accepted") {
        // Unreadable entries are skipped and the rest delivered; with no list at all the handlers
        // still get an empty one.
        std::vector<ChannelInfo> channels;
        auto list = j.find("channels");
        if (list != j.end() && list->is_array())
            for (auto& c : *list)
                if (auto info = ReadChannelInfo(c)) channels.push_back(std::move(*info));
        OnConnectionAccepted.Invoke(channels);
    } else if (t == "joined") {
        // The contains test has to come first, since indexing a const Json with a missing key is
        // undefined.
        auto info = j.contains("channel") ? ReadChannelInfo(j["channel"]) : std::nullopt;
        if (info) OnChannelJoined.Invoke(*info, j.value("canLeave", true), j.value("isSilenced", false));
    } else if (t == "left") {
        if (auto* name = StringField(j, "name")) OnChannelLeft.Invoke(*name);
    } else if (t == "channelInfo") {
        auto info = j.contains("channel") ? ReadChannelInfo(j["channel"]) : std::nullopt;
        if (info) OnChannelInfo.Invoke(*info);
    } else if (t == "silence") {
        auto user = j.contains("user") ? ReadUserInfo(j["user"]) : std::nullopt;
        auto* channel = StringField(j, "channel");
        // A missing flag counts as not silenced.
        if (user && channel) Dispatch(UserSilenceInfo{*channel, *user, j.value("silenced", false)});
    } else if (t == "userInfo") {
        auto user = j.contains("user") ? ReadUserInfo(j["user"]) : std::nullopt;
        if (user) OnUserInfo.Invoke(*user);
    } else if (t == "error") {
        auto* what = StringField(j, "reason");
        Log("Chat: the service refused a request: " + (what ? *what : std::string("unknown")));
    }
}

// The callback gets an untyped pointer, so the type given here must be the one it casts back to.
// The id returned is what Unsubscribe needs.
uint64_t ChatClient::AddSubscription(std::type_index type, std::function<void(const void*)> fn) {
    const uint64_t id = nextSubId++;
    subs.push_back(std::make_shared<Sub>(Sub{id, type, std::move(fn)}));
    return id;
}

void ChatClient::Unsubscribe(uint64_t id) {
    for (auto& s : subs)
        if (s->id == id) s->alive = false;
    std::erase_if(subs, [id](auto& s) { return s->id == id; });
}

template <class T>
void ChatClient::Dispatch(const T& message) {
    const std::type_index type(typeid(T));
    // Handlers may subscribe or unsubscribe while the loop runs, which would invalidate iterators
    // over subs. One added meanwhile first hears the next message.
    auto snapshot = subs;
    for (auto& s : snapshot)
        if (s->alive && s->type == type) s->fn(&message);
}

// Requests are not queued for a later connection. The message must have a string t, which the log
// lines read.
void ChatClient::Request(Json message) {
    if (state != State::Connected) {
        Log("Chat: not connected; the " + message["t"].get<std::string>() + " request was dropped");
        return;
    }
    // Measures the compact text in bytes. The replace handler keeps invalid UTF-8 in user text
    // from throwing here.
    if (message.dump(-1, ' ', false, Json::error_handler_t::replace).size() > kMaxFrameBytes) {
        Log("Chat: the " + message["t"].get<std::string>() + " request is too long and was dropped");
        return;
    }
    transport->Send(message);
}

// These wrappers return nothing, so a caller learns of a dropped request only through the log.
void ChatClient::JoinChannel(const std::string& channel) { Request({{"t", "join"}, {"channel", channel}}); }
void ChatClient::LeaveChannel(const std::string& channel) { Request({{"t", "leave"}, {"channel", channel}}); }
void ChatClient::CreateChannel(const std::string& channel) { Request({{"t", "create"}, {"channel", channel}}); }
void ChatClient::SendChatMessage(const std::string& channel, const std::string& content) {
    Request({{"t", "chat"}, {"channel", channel}, {"content", content}});
}
void ChatClient::SendWhisper(const std::string& to, const std::string& content) {
    Request({{"t", "whisper"}, {"to", to}, {"content", content}});
}
void ChatClient::SendWhisperReceived(const MessageId& id) {
    Request({{"t", "whisperReceived"}, {"messageId", id.Hex()}});
}
void ChatClient::ReportMessage(const MessageId& id, const std::string& description) {
    Request({{"t", "report"}, {"messageId", id.Hex()}, {"description", description}});
}
void ChatClient::RequestChannelInfo(const std::string& channel) { Request({{"t", "channelInfo"}, {"channel", channel}}); }
void ChatClient::Whois(const std::string& displayId) { Request({{"t", "whois"}, {"displayId", displayId}}); }
void ChatClient::SetCustomStatus(const std::string& status) { Request({{"t", "status"}, {"status", status}}); }

void ChatClient::StartHeartbeat() {
    // Joins an earlier thread first, because assigning over a joinable std::thread ends the
    // program. It also means heartbeatStop can be cleared below without the lock.
    StopHeartbeat();
    // A period of zero or less turns pings off.
    if (options.heartbeatSeconds <= 0) return;
    heartbeatStop = false;
    // The wait yields false when a period passes without a stop, which marks a ping as due, and
    // true on a stop, which ends the loop. The mutex is released while waiting, so Service can
    // take the flag. Sending is left to Service, keeping the transport off this thread.
    heartbeat = std::thread([this] {
        std::unique_lock lock(heartbeatMutex);
        const auto period = std::chrono::duration<double>(options.heartbeatSeconds);
        while (!heartbeatWake.wait_for(lock, period, [this] { return heartbeatStop; })) pingDue = true;
    });
}

void ChatClient::StopHeartbeat() {
    {
        // Setting the flag under the mutex keeps the wake-up from falling between the thread's
        // check and its sleep. The lock must be gone before the join, as the thread needs it to
        // wake.
        std::lock_guard lock(heartbeatMutex);
        heartbeatStop = true;
    }
    heartbeatWake.notify_all();
    // Not joinable when no heartbeat was started or it was already stopped, so repeated calls do
    // no harm.
    if (heartbeat.joinable()) heartbeat.join();
}

}  // namespace plat::chat
