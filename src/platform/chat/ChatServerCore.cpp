/*
 * Decides what each frame means and keeps the service's state: connections, channels, display ids,
 * waiting whispers and an index of recent messages. A connection goes from Opened through Hello,
 * an optional account check and Welcome, after which Received dispatches its frames by type.
 * Nothing here takes a lock, so every call must come from one thread; the verifier's answer
 * returns to it through host.post. Display ids and waiting whispers are rewritten to JSON files
 * when they change and loaded at construction, while channel membership, history and silences live
 * in memory only.
 */
#include "platform/chat/ChatServerCore.h"

#include "platform/core/Files.h"

#include <openssl/rand.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace plat::chat {

namespace {

// A member's record is at most ~330 bytes (a name of 64 code points with its
// tag): forty keep a channel-info frame within the frame limit.
constexpr size_t kMaxListedMembers = 40;
// Frames held while the account check runs; the seventeenth drops the connection.
constexpr size_t kMaxEarlyFrames = 16;

// Five characters from 32 that leave out I, O, 0 and 1. As 256 is a multiple of 32, the remainder
// favours no character; a byte of 37 gives index 5, an F. Uniqueness is left to DisplayIdOf.
std::string RandomDisplayId() {
    uint8_t b[5] = {};
    RAND_bytes(b, sizeof b);
    static constexpr char kAlphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    std::string out;
    for (uint8_t x : b) out += kAlphabet[x % 32];
    return out;
}

// A name without markup: its own prefix (one of `prefixes`) may carry some.
bool IsPlainName(const std::string& name, const std::vector<std::string>& prefixes) {
    // Only the first matching prefix in list order is removed, and only once. What follows must
    // pass as ordinary text, and the length limit applies to that remainder alone.
    std::string_view rest = name;
    for (auto& p : prefixes)
        if (!p.empty() && rest.starts_with(p)) {
            rest.remove_prefix(p.size());
            break;
        }
    return IsAcceptableText(rest, kMaxNameCodePoints);
}

}  // namespace

ChatServerCore::ChatServerCore(ChatServiceSettings s, Host h, NameVerifier v)
    : settings(std::move(s)), host(std::move(h)), verifier(std::move(v)) {
    if (!host.log) host.log = [](const std::string&) {};
    if (!host.post) host.post = [](std::function<void()> task) { task(); };
    LoadState();
}

void ChatServerCore::Opened(ConnId id) { conns[id]; }

// An unknown id is ignored, which matters because Drop already calls this and the server reports
// the same connection again when it reaps it.
void ChatServerCore::Closed(ConnId id) {
    auto it = conns.find(id);
    if (it == conns.end()) return;
    // Members must leave their channels before the record goes: other code looks members up with
    // conns[m], which would create a blank connection for a stale id.
    for (auto& name : it->second.channels) channels[name].members.erase(id);
    conns.erase(it);
}

// Destroys the connection's record, so any Conn& to it dangles afterwards. Callers return straight
// after this call.
void ChatServerCore::Drop(ConnId id) {
    Closed(id);
    host.close(id);
}

void ChatServerCore::Error(ConnId id, const std::string& reason) { host.send(id, {{"t", "error"}, {"reason", reason}}); }

void ChatServerCore::Received(ConnId id, std::string_view body) {
    auto it = conns.find(id);
    if (it == conns.end()) return;
    Conn& c = it->second;
    auto parsed = ParseBody(body);
    if (!parsed) return Drop(id);
    const Json& j = *parsed;
    const std::string& t = *StringField(j, "t");
    // Until the hello is accepted no other type is allowed. Once welcomed, a second hello matches
    // no branch below and drops the connection.
    if (!c.helloDone) {
        if (t != "hello") return Drop(id);
        return Hello(id, c, j);
    }
    if (!c.welcomed) {
        // The account check is still running: what comes meanwhile waits.
        if (c.early.size() >= kMaxEarlyFrames) return Drop(id);
        c.early.emplace_back(body);
        return;
    }
    // Null when the field is missing or not a string. A join, leave, create or channelInfo without
    // it then falls through to the last branch and is dropped.
    auto* channel = StringField(j, "channel");
    if (t == "ping") {
        host.send(id, {{"t", "pong"}});
    } else if (t == "bye") {
        Drop(id);
    } else if (t == "join" && channel) {
        Join(id, c, *channel, true);
    } else if (t == "leave" && channel) {
        // erase reports whether the user was a member; leaving a channel that was not joined gets
        // no answer.
        if (c.channels.erase(*channel)) {
            channels[*channel].members.erase(id);
            host.send(id, {{"t", "left"}, {"name", *channel}});
        }
    } else if (t == "create" && channel) {
        // Only the configured channels exist; an empty name asks for a new
        // one, which this service does not make.
        if (channel->empty()) Error(id, "channel");
        else Join(id, c, *channel, true);
    } else if (t == "channelInfo" && channel) {
        ChannelInfo info{*channel, {}};
        // One user may hold several connections in the channel, so members are listed once per
        // display id. Past the cap the rest are left out without notice.
        std::set<std::string> seen;
        // The list stays within one frame.
        for (ConnId m : channels[*channel].members) {
            const UserInfo& u = conns[m].user;
            if (info.members.size() < kMaxListedMembers && seen.insert(u.displayId).second) info.members.push_back(u);
        }
        host.send(id, {{"t", "channelInfo"}, {"channel", ToJson(info)}});
    } else if (t == "chat") {
        Chat(id, c, j);
    } else if (t == "whisper") {
        Whisper(id, c, j);
    } else if (t == "whisperReceived") {
        WhisperReceived(c, j);
    } else if (t == "report") {
        Report(c, j);
    } else if (t == "setName") {
        SetName(id, c, j);
    } else if (t == "whois") {
        auto* who = StringField(j, "displayId");
        for (auto& [other, oc] : conns)
            if (who && oc.welcomed && oc.user.displayId == *who) {
                host.send(id, {{"t", "userInfo"}, {"user", ToJson(oc.user)}});
                return;
            }
        Error(id, "unknown user");
    } else if (t == "status") {
        auto* status = StringField(j, "status");
        // Text that CodePoints cannot count is treated as one over the limit and so fails the
        // test. A refused status is ignored without an error frame.
        if (status && CodePoints(*status).value_or(kMaxContentCodePoints + 1) <= kMaxContentCodePoints)
            c.status = *status;
    } else {
        Drop(id);
    }
}

void ChatServerCore::Hello(ConnId id, Conn& c, const Json& j) {
    // An empty configured appName accepts any application name and secret; the three fields must
    // still be present, and the user id must have 1 to 128 bytes.
    auto* app = StringField(j, "appName");
    auto* secret = StringField(j, "appSecret");
    auto* user = StringField(j, "userId");
    if (!app || !secret || !user || user->empty() || user->size() > 128 ||
        (!settings.appName.empty() && (*app != settings.appName || *secret != settings.appSecret))) {
        Error(id, "credentials");
        return Drop(id);
    }
    // Set before the verifier starts, so frames that arrive during the check are queued in `early`
    // and not refused as a missing hello.
    c.helloDone = true;
    c.userId = *user;
    auto* declared = StringField(j, "userName");
    std::string name = declared ? *declared : std::string();
    AccountProof proof;
    auto account = j.find("account");
    // Pairs that are not two strings are skipped, and a list of more than 32 is ignored whole.
    // Either way an empty proof means a welcome without a check.
    if (account != j.end() && account->is_array() && account->size() <= 32)
        for (auto& pair : *account)
            if (pair.is_array() && pair.size() == 2 && pair[0].is_string() && pair[1].is_string())
                proof.emplace_back(pair[0].get<std::string>(), pair[1].get<std::string>());
    if (proof.empty() || !verifier) return Welcome(id, std::nullopt, name);
    // Captures the id and not the Conn, because the connection may close before the answer comes;
    // Welcome looks it up again and gives up if it is gone.
    verifier(proof, [this, id, name](NameCheck check) {
        host.post([this, id, name, check] { Welcome(id, check, name); });
    });
}

// Compares exactly and only with welcomed connections of other users. The same user may carry one
// name on several connections, and a name is free again once its holder disconnects.
bool ChatServerCore::NameHeldByOther(const std::string& name, const std::string& userId) const {
    for (auto& [id, c] : conns)
        if (c.welcomed && c.userId != userId && c.user.name == name) return true;
    return false;
}

std::string ChatServerCore::NameFor(const Conn& c, const std::optional<NameCheck>& check, const std::string& declared,
                                    bool& ok) {
    ok = true;
    if (check && check->outcome == NameCheck::Outcome::Verified) return check->name;
    const bool prefixesAllowed = !check || check->outcome == NameCheck::Outcome::Unreachable;
    const std::vector<std::string> none;
    if (!declared.empty() && IsPlainName(declared, prefixesAllowed ? settings.namePrefixes : none) &&
        !NameHeldByOther(declared, c.userId))
        return declared;
    ok = declared.empty();
    return "Guest " + c.user.displayId;
}

// The client receives welcome, accepted, the default channel with its history, the waiting
// whispers, and only then the answers to its early frames.
void ChatServerCore::Welcome(ConnId id, std::optional<NameCheck> check, std::string declared) {
    auto it = conns.find(id);
    if (it == conns.end()) return;
    Conn& c = it->second;
    c.verified = check && check->outcome == NameCheck::Outcome::Verified;
    c.user.displayId = DisplayIdOf(c.userId);
    bool ok = true;
    c.user.name = NameFor(c, check, declared, ok);
    c.user.userType = UserType::Standard;
    // Must be set before the early frames are replayed, or Received would put them back into the
    // queue.
    c.welcomed = true;
    host.send(id, {{"t", "welcome"}, {"displayId", c.user.displayId}});
    ChannelInfo global{settings.defaultChannel, {}};
    host.send(id, {{"t", "accepted"}, {"channels", Json::array({ToJson(global)})}});
    Join(id, c, settings.defaultChannel, false);
    // Runs before the replay so that whispers past their keeping time are not delivered. Those
    // sent below stay in `pending` until acknowledged, so a later connection of the same user gets
    // them again.
    Expire();
    for (auto& p : pending)
        if (p.recipientUserId == c.userId) {
            WhisperMessage w = p.whisper;
            w.isNew = true;
            host.send(id, ToJson(w));
        }
    // The list is moved out first, since an early frame such as "bye" destroys the Conn that holds
    // it while the loop is still running.
    for (const std::string& body : std::exchange(c.early, {})) {
        if (!conns.count(id)) return;  // an early frame closed it
        Received(id, body);
    }
}

// Accepts only configured channels. With quietWhenMember a repeated join gets no answer, which
// also spares the client a second copy of the history. The joined frame carries no members; a
// client asks for those with channelInfo.
void ChatServerCore::Join(ConnId id, Conn& c, const std::string& name, bool quietWhenMember) {
    if (std::find(settings.channels.begin(), settings.channels.end(), name) == settings.channels.end())
        return Error(id, "unknown channel");
    if (c.channels.count(name) && quietWhenMember) return;
    Channel& ch = channels[name];
    c.channels.insert(name);
    ch.members.insert(id);
    ChannelInfo info{name, {}};
    host.send(id, {{"t", "joined"},
                   {"channel", ToJson(info)},
                   {"canLeave", true},
                   {"isSilenced", ch.silenced.count(c.user.displayId) > 0}});
    for (auto& m : ch.history) host.send(id, ToJson(m));
}

// Sliding window per user id, shared by all of a user's connections. With a limit of 3 and a
// window of 10,000 ms, sends at 0, 1,000 and 2,000 refuse a fourth at 9,999; at 10,000 the first
// has expired and it passes. Refused attempts are not recorded, so retrying does not extend the
// wait.
bool ChatServerCore::RateOk(std::map<std::string, std::deque<int64_t>>& times, const std::string& user, int limit,
                            int64_t windowMs) {
    const int64_t now = host.nowMs();
    auto& q = times[user];
    while (!q.empty() && q.front() <= now - windowMs) q.pop_front();
    if (static_cast<int>(q.size()) >= limit) return false;
    q.push_back(now);
    return true;
}

// Missing fields drop the connection, while a message that merely breaks a rule gets an error
// frame. The rate test comes last because passing it uses up quota, which a refused message should
// not cost.
void ChatServerCore::Chat(ConnId id, Conn& c, const Json& j) {
    auto* channel = StringField(j, "channel");
    auto* content = StringField(j, "content");
    if (!channel || !content) return Drop(id);
    if (!c.channels.count(*channel)) return Error(id, "not a member");
    if (!IsAcceptableText(*content)) return Error(id, "content");
    Channel& ch = channels[*channel];
    if (ch.silenced.count(c.user.displayId)) return Error(id, "silenced");
    if (!RateOk(messageTimes, c.userId, settings.messagesPerWindow, settings.messageWindowMs)) return Error(id, "rate");
    ChatMessage m{MessageId::Random(), host.nowMs(), *channel, *content, c.user};
    ch.history.push_back(m);
    while (ch.history.size() > settings.historySize) ch.history.pop_front();
    // Kept apart from the history, with its own size limit, so a message can still be reported or
    // answered after it has scrolled out of the channel. reportOrder lists the same ids oldest
    // first and must change together with the index.
    reportIndex[m.messageId] = {m, c.userId};
    reportOrder.push_back(m.messageId);
    while (reportOrder.size() > settings.reportIndexSize) {
        reportIndex.erase(reportOrder.front());
        reportOrder.pop_front();
    }
    const Json out = ToJson(m);
    // The sender is a member too and gets its own message back this way.
    for (ConnId member : ch.members) host.send(member, out);
}

void ChatServerCore::Whisper(ConnId id, Conn& c, const Json& j) {
    auto* to = StringField(j, "to");
    auto* content = StringField(j, "content");
    if (!to || !content) return Drop(id);
    if (!IsAcceptableText(*content)) return Error(id, "content");
    std::optional<std::string> recipient;
    // The prefix is ten characters long; the rest is the hex id of a channel message, and the
    // whisper goes to the user who sent it. This works only while that message is still in the
    // report index.
    if (to->starts_with("respondTo:")) {
        auto mid = MessageId::FromHex(std::string_view(*to).substr(10));
        auto found = mid ? reportIndex.find(*mid) : reportIndex.end();
        if (found != reportIndex.end()) recipient = found->second.senderUserId;
    } else {
        // Finds any user who was ever given a display id, connected or not; an absent one gets the
        // whisper at the next welcome.
        recipient = UserIdOfDisplayId(*to);
    }
    if (!recipient) return Error(id, "unknown user");
    if (!RateOk(messageTimes, c.userId, settings.messagesPerWindow, settings.messageWindowMs)) return Error(id, "rate");
    UserInfo recipientInfo{"", DisplayIdOf(*recipient), UserType::Standard};
    // The ids come sorted, so the name of the newest connection remains. It stays empty when the
    // recipient is offline.
    for (ConnId other : ConnsOfUser(*recipient)) recipientInfo.name = conns[other].user.name;
    Deliver({MessageId::Random(), host.nowMs(), c.user, recipientInfo, *content, true}, *recipient);
}

void ChatServerCore::Deliver(WhisperMessage w, const std::string& recipientUserId) {
    const auto targets = ConnsOfUser(recipientUserId);
    for (ConnId t : targets) host.send(t, ToJson(w));
    // A player's whisper waits for its acknowledgement; the others count
    // as seen once they reached a connection.
    if (w.sender.userType != UserType::Standard && !targets.empty()) return;
    pending.push_back({w, recipientUserId});
    // Counts this recipient's whispers, the new one included, and removes the oldest beyond the
    // cap. With a cap of 3 and 4 waiting, 4 > 3 erases one and 3 > 3 ends the loop. `pending` is
    // in order of arrival, so the first match is the oldest.
    size_t mine = 0;
    for (auto it = pending.rbegin(); it != pending.rend(); ++it)
        if (it->recipientUserId == recipientUserId) ++mine;
    while (mine-- > settings.whisperCap) {
        auto first = std::find_if(pending.begin(), pending.end(),
                                  [&](const Pending& p) { return p.recipientUserId == recipientUserId; });
        pending.erase(first);
    }
    SavePending();
}

// Skips the rate limit and does nothing for an unknown display id. As the sender is not a Standard
// user, the whisper is stored only if the recipient has no connection.
void ChatServerCore::SendSystemWhisper(const std::string& toDisplayId, const std::string& content) {
    auto recipient = UserIdOfDisplayId(toDisplayId);
    if (!recipient) return;
    UserInfo system{"System", "SYSTEM", UserType::System};
    Deliver({MessageId::Random(), host.nowMs(), system, {"", toDisplayId, UserType::Standard}, content, true}, *recipient);
}

void ChatServerCore::WhisperReceived(Conn& c, const Json& j) {
    auto* hex = StringField(j, "messageId");
    auto id = hex ? MessageId::FromHex(*hex) : std::nullopt;
    if (!id) return;
    const size_t before = pending.size();
    // The recipient must match as well as the id, so a user can acknowledge only whispers
    // addressed to them.
    std::erase_if(pending, [&](const Pending& p) { return p.whisper.messageId == *id && p.recipientUserId == c.userId; });
    if (pending.size() != before) SavePending();
}

void ChatServerCore::Report(Conn& c, const Json& j) {
    auto* hex = StringField(j, "messageId");
    auto* description = StringField(j, "description");
    auto id = hex ? MessageId::FromHex(*hex) : std::nullopt;
    if (!id || !description || CodePoints(*description).value_or(kMaxReportCharacters + 1) > kMaxReportCharacters) return;
    // 3,600,000 ms is one hour. Invalid reports were already ignored above and cost no quota, but
    // a valid one counts even if it is not stored afterwards.
    if (!RateOk(reportTimes, c.userId, settings.reportsPerHour, 3600'000)) return;
    Json line = {{"reportId", MessageId::Random().Hex()}, {"at", host.nowMs()},
                 {"reporterUserId", c.userId},           {"reporterDisplayId", c.user.displayId},
                 {"reporterName", c.user.name},          {"description", *description}};
    // The quoted message comes from the server's own index, not from the reporter. An id that is
    // no longer there is still recorded, marked as not found.
    auto found = reportIndex.find(*id);
    if (found == reportIndex.end()) {
        line["message"] = "not found";
        line["messageId"] = id->Hex();
    } else {
        const ChatMessage& m = found->second.message;
        line["message"] = {{"messageId", m.messageId.Hex()}, {"channel", m.channel}, {"sender", ToJson(m.sender)},
                           {"content", m.content},           {"sentAt", m.sentAt}};
    }
    if (settings.dataDir.empty()) return;
    const auto path = std::filesystem::path(settings.dataDir) / "chat-reports.jsonl";
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    // A missing file sets `ec`, which skips the cap so that the append below can create it. The
    // size is tested before writing, so the last report may take the file past the cap.
    if (!ec && size >= settings.reportFileCap) {
        host.log("chat: the report file is full; a report was not stored");
        return;
    }
    // One write of the whole line, so a reader never sees half a report.
    const std::string text = line.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n";
    std::ofstream(path, std::ios::app).write(text.data(), static_cast<std::streamsize>(text.size()));
}

// A verified user with a well-formed request gets the normal answer although the name does not
// change. For others the new name applies to this connection only, not to the user's other ones.
void ChatServerCore::SetName(ConnId id, Conn& c, const Json& j) {
    auto* name = StringField(j, "name");
    if (!name || IsBlank(*name) || CodePoints(*name).value_or(kMaxNameCodePoints + 1) > kMaxNameCodePoints)
        return Error(id, "name");
    // A verified user keeps the attested name whatever it asks for.
    if (!c.verified) {
        if (!IsPlainName(*name, settings.namePrefixes) || NameHeldByOther(*name, c.userId)) return Error(id, "name");
        c.user.name = *name;
    }
    host.send(id, {{"t", "nameAnswer"}, {"displayId", c.user.displayId}});
}

// Keyed by display id, so it also works for someone who is not connected; the notice then carries
// an empty name. A silenced member stays in the channel and keeps receiving messages, and only
// Chat refuses theirs.
void ChatServerCore::SetSilenced(const std::string& channel, const std::string& displayId, bool silenced) {
    Channel& ch = channels[channel];
    if (silenced) ch.silenced.insert(displayId);
    else ch.silenced.erase(displayId);
    UserInfo user{"", displayId, UserType::Standard};
    for (ConnId m : ch.members)
        if (conns[m].user.displayId == displayId) user = conns[m].user;
    const Json out = {{"t", "silence"}, {"channel", channel}, {"user", ToJson(user)}, {"silenced", silenced}};
    for (ConnId m : ch.members) host.send(m, out);
}

// A message exactly keepMs old is kept. Waiting whispers are scanned in full, while the report
// index is trimmed from its oldest end and stops at the first entry recent enough.
void ChatServerCore::Expire() {
    const int64_t oldest = host.nowMs() - settings.keepMs;
    const size_t before = pending.size();
    std::erase_if(pending, [&](const Pending& p) { return p.whisper.sentAt < oldest; });
    if (pending.size() != before) SavePending();
    while (!reportOrder.empty() && reportIndex[reportOrder.front()].message.sentAt < oldest) {
        reportIndex.erase(reportOrder.front());
        reportOrder.pop_front();
    }
}

// Leaves out connections still waiting for their welcome. Sorting gives a fixed order, oldest
// connection first when ids count upwards.
std::vector<ConnId> ChatServerCore::ConnsOfUser(const std::string& userId) const {
    std::vector<ConnId> out;
    for (auto& [id, c] : conns)
        if (c.welcomed && c.userId == userId) out.push_back(id);
    std::sort(out.begin(), out.end());
    return out;
}

std::optional<std::string> ChatServerCore::UserIdOfDisplayId(const std::string& displayId) const {
    for (auto& [user, display] : displayIds)
        if (display == displayId) return user;
    return std::nullopt;
}

// A user id keeps its display id for good: it is drawn on first use, redrawn while another user
// has it, and saved at once so that it survives a restart.
std::string ChatServerCore::DisplayIdOf(const std::string& userId) {
    auto it = displayIds.find(userId);
    if (it != displayIds.end()) return it->second;
    std::string id;
    do id = RandomDisplayId();
    while (UserIdOfDisplayId(id));
    displayIds[userId] = id;
    SaveUsers();
    return id;
}

// Parsing does not throw: a missing or damaged file leaves that part of the state empty, and
// malformed entries are skipped. Old whispers are loaded too and go at the next Expire.
void ChatServerCore::LoadState() {
    if (settings.dataDir.empty()) return;
    const std::filesystem::path dir(settings.dataDir);
    std::ifstream users(dir / "chat-users.json");
    Json u = users ? Json::parse(users, nullptr, false) : Json();
    if (u.is_object())
        for (auto& [user, display] : u.items())
            if (display.is_string()) displayIds[user] = display.get<std::string>();
    std::ifstream whispers(dir / "chat-whispers.json");
    Json w = whispers ? Json::parse(whispers, nullptr, false) : Json();
    if (w.is_array())
        for (auto& p : w) {
            auto* recipient = StringField(p, "recipientUserId");
            auto message = p.contains("whisper") ? ReadWhisperMessage(p["whisper"]) : std::nullopt;
            if (recipient && message) pending.push_back({*message, *recipient});
        }
}

void ChatServerCore::SaveUsers() const {
    if (settings.dataDir.empty()) return;
    Json u = Json::object();
    for (auto& [user, display] : displayIds) u[user] = display;
    (void)files::WriteAllAtomic((std::filesystem::path(settings.dataDir) / "chat-users.json").string(), u.dump());
}

// Writes the whole list in its current order. LoadState appends in the same order, so dropping the
// oldest whisper at the cap still works after a restart.
void ChatServerCore::SavePending() const {
    if (settings.dataDir.empty()) return;
    Json w = Json::array();
    for (auto& p : pending) w.push_back({{"recipientUserId", p.recipientUserId}, {"whisper", ToJson(p.whisper)}});
    (void)files::WriteAllAtomic((std::filesystem::path(settings.dataDir) / "chat-whispers.json").string(), w.dump());
}

}  // namespace plat::chat
