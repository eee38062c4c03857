#pragma once
// The chat service's rules, without sockets: connections come and go by id,
// frames go in, frames and closes come out through the host's callbacks.
// The TLS server (ChatServer) and the in-process transport both drive it
// from one thread.
//
//   hello -> welcome, accepted, joined(default channel), its history, the
//            user's pending whispers (isNew)
//   join  -> joined to the requester only; nothing when already a member
//   chat  -> to every member connection, the sender's included
//
// Names come from the identity the host verifies, never from the client
// alone; chat text with "<", ">", "\" or control characters is refused.
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/chat/ChatTypes.h"

namespace plat::chat {

using ConnId = uint64_t;

// What the host's account check says of a proof.
struct NameCheck {
    enum class Outcome { Verified, Denied, Unreachable };
    Outcome outcome = Outcome::Unreachable;
    std::string name;  // the attested chat name (rank tag included) when Verified
};
// Checks a proof, possibly on another thread; `done` may be called from any
// thread (the core's host posts it back to its own).
using NameVerifier = std::function<void(const AccountProof&, std::function<void(NameCheck)> done)>;

struct ChatServiceSettings {
    std::string appName;    // empty: any
    std::string appSecret;  // a public id of the application, never logged
    std::vector<std::string> channels;  // the channels that exist
    std::string defaultChannel;         // every connection is put in it
    // Markup an unverified name may start with (the rank tags).
    std::vector<std::string> namePrefixes;
    std::string dataDir;  // display ids, pending whispers, reports; empty: memory only
    size_t historySize = 50;
    int messagesPerWindow = 5;
    int64_t messageWindowMs = 10'000;
    int reportsPerHour = 10;
    size_t whisperCap = 50;
    int64_t keepMs = 7LL * 24 * 3600 * 1000;  // pending whispers and the report index
    size_t reportIndexSize = 10'000;
    uint64_t reportFileCap = 64ull * 1024 * 1024;
};

class ChatServerCore {
public:
    struct Host {
        std::function<void(ConnId, const Json&)> send;
        std::function<void(ConnId)> close;
        // Runs `task` on the core's thread later (the verifier's answers).
        std::function<void(std::function<void()>)> post;
        std::function<int64_t()> nowMs;  // UTC milliseconds
        std::function<void(const std::string&)> log;
    };

    ChatServerCore(ChatServiceSettings settings, Host host, NameVerifier verifier = {});

    void Opened(ConnId conn);
    void Received(ConnId conn, std::string_view body);
    void Closed(ConnId conn);

    // Operator tools.
    void SendSystemWhisper(const std::string& toDisplayId, const std::string& content);
    void SetSilenced(const std::string& channel, const std::string& displayId, bool silenced);

    size_t Connections() const { return conns.size(); }
    std::string DisplayIdOf(const std::string& userId);

private:
    struct Conn {
        bool helloDone = false;
        bool welcomed = false;
        std::string userId;
        UserInfo user;
        bool verified = false;
        std::set<std::string> channels;
        std::string status;
        std::vector<std::string> early;  // frames that came while the account was checked
    };
    struct Channel {
        std::set<ConnId> members;
        std::deque<ChatMessage> history;
        std::set<std::string> silenced;  // display ids
    };
    struct Pending {
        WhisperMessage whisper;
        std::string recipientUserId;
    };
    struct Indexed {
        ChatMessage message;
        std::string senderUserId;
    };

    void Hello(ConnId id, Conn& c, const Json& j);
    void Welcome(ConnId id, std::optional<NameCheck> check, std::string declared);
    std::string NameFor(const Conn& c, const std::optional<NameCheck>& check, const std::string& declared, bool& ok);
    bool NameHeldByOther(const std::string& name, const std::string& userId) const;
    void Join(ConnId id, Conn& c, const std::string& channel, bool quietWhenMember);
    void Chat(ConnId id, Conn& c, const Json& j);
    void Whisper(ConnId id, Conn& c, const Json& j);
    void Deliver(WhisperMessage w, const std::string& recipientUserId);
    void WhisperReceived(Conn& c, const Json& j);
    void Report(Conn& c, const Json& j);
    void SetName(ConnId id, Conn& c, const Json& j);
    void Error(ConnId id, const std::string& reason);
    void Drop(ConnId id);
    bool RateOk(std::map<std::string, std::deque<int64_t>>& log, const std::string& user, int limit, int64_t windowMs);
    void Expire();
    std::vector<ConnId> ConnsOfUser(const std::string& userId) const;
    std::optional<std::string> UserIdOfDisplayId(const std::string& displayId) const;
    void LoadState();
    void SaveUsers() const;
    void SavePending() const;

    ChatServiceSettings settings;
    Host host;
    NameVerifier verifier;
    std::unordered_map<ConnId, Conn> conns;
    std::map<std::string, Channel> channels;
    std::map<std::string, std::string> displayIds;  // user id -> display id (persisted)
    std::vector<Pending> pending;                   // persisted
    std::map<MessageId, Indexed> reportIndex;
    std::deque<MessageId> reportOrder;
    std::map<std::string, std::deque<int64_t>> messageTimes, reportTimes;
};

}  // namespace plat::chat
