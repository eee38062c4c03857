/*
 * Turns the chat's records into JSON frames and back, and holds the rules for text. On the wire, a
 * record goes out through ToJson and then Frame, which adds the length; incoming bytes go through
 * CompleteFrameLength, then ParseBody, then the Read function for the record. The readers build on
 * StringField and IntField and answer nullopt on a missing or wrongly typed field. No state is
 * kept between calls.
 */
#include "platform/chat/ChatTypes.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <cstring>

namespace plat::chat {

namespace {

constexpr char kHex[] = "0123456789abcdef";

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Takes JSON integers only: 5.0 or "5" counts as missing.
std::optional<int64_t> IntField(const Json& j, const char* key) {
    auto it = j.find(key);
    if (it == j.end() || !it->is_number_integer()) return std::nullopt;
    return it->get<int64_t>();
}

std::optional<MessageId> IdField(const Json& j, const char* key) {
    auto* s = StringField(j, key);
    return s ? MessageId::FromHex(*s) : std::nullopt;
}

}  // namespace

bool MessageId::IsZero() const {
    return std::all_of(bytes.begin(), bytes.end(), [](uint8_t b) { return b == 0; });
}

std::string MessageId::Hex() const {
    std::string out;
    out.reserve(32);
    for (uint8_t b : bytes) {
        out += kHex[b >> 4];
        out += kHex[b & 15];
    }
    return out;
}

// Takes both letter cases, though Hex writes lower case. Each pair makes one byte: "a7" gives 10 *
// 16 + 7 = 167. 32 zeros parse to the zero id, so a caller that needs a real id must ask IsZero.
std::optional<MessageId> MessageId::FromHex(std::string_view hex) {
    if (hex.size() != 32) return std::nullopt;
    MessageId id;
    for (size_t i = 0; i < 16; ++i) {
        int hi = HexDigit(hex[2 * i]), lo = HexDigit(hex[2 * i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        id.bytes[i] = static_cast<uint8_t>(hi * 16 + lo);
    }
    return id;
}

MessageId MessageId::Random() {
    MessageId id;
    // A new id starts as all zeros, so the loop runs at least once, and it draws again should the
    // result be the value that means "no id".
    while (id.IsZero())
        if (RAND_bytes(id.bytes.data(), static_cast<int>(id.bytes.size())) != 1) id.bytes[0] = 1;
    return id;
}

std::vector<uint8_t> Frame(const Json& message) {
    // With the replace handler, bytes that are not valid UTF-8 become U+FFFD; the default handler
    // would throw.
    const std::string body = message.dump(-1, ' ', false, Json::error_handler_t::replace);
    const uint32_t n = static_cast<uint32_t>(body.size());
    // Shifting makes the order big-endian on any machine: a body of 300 bytes starts with 0, 0, 1,
    // 44.
    std::vector<uint8_t> out{static_cast<uint8_t>(n >> 24), static_cast<uint8_t>(n >> 16), static_cast<uint8_t>(n >> 8),
                             static_cast<uint8_t>(n)};
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

std::optional<size_t> CompleteFrameLength(std::span<const uint8_t> bytes) {
    if (bytes.size() < 4) return 0;
    const uint32_t n = (uint32_t{bytes[0]} << 24) | (uint32_t{bytes[1]} << 16) | (uint32_t{bytes[2]} << 8) | bytes[3];
    // A zero length is refused too, since no JSON object fits in an empty body. Testing before the
    // wait below rejects a bad length from the four header bytes alone.
    if (n > kMaxFrameBytes || n == 0) return std::nullopt;
    // At least 4 bytes are present here, so the subtraction cannot wrap. With a length of 5, 7
    // bytes in hand give 0 (wait), and 9 or more give 9, header included.
    if (bytes.size() - 4 < n) return 0;
    return 4 + static_cast<size_t>(n);
}

std::optional<Json> ParseBody(std::string_view body) {
    // The last argument turns exceptions off: bad JSON gives a discarded value, tested next.
    Json j = Json::parse(body, nullptr, false);
    if (j.is_discarded() || !j.is_object() || !StringField(j, "t")) return std::nullopt;
    return j;
}

// The pointer leads into `j`, so it is valid only while `j` lives and the field is unchanged.
const std::string* StringField(const Json& j, const char* key) {
    if (!j.is_object()) return nullptr;
    auto it = j.find(key);
    if (it == j.end() || !it->is_string()) return nullptr;
    return it->get_ptr<const std::string*>();
}

std::optional<UserInfo> ReadUserInfo(const Json& j) {
    auto* name = StringField(j, "name");
    auto* id = StringField(j, "displayId");
    auto type = j.is_object() ? IntField(j, "userType") : std::nullopt;
    // The range check must come before the cast below, so that only declared UserType values get
    // through.
    if (!name || !id || !type || *type < 0 || *type > 4) return std::nullopt;
    return UserInfo{*name, *id, static_cast<UserType>(*type)};
}

std::optional<ChannelInfo> ReadChannelInfo(const Json& j) {
    auto* name = StringField(j, "name");
    if (!name) return std::nullopt;
    ChannelInfo info{*name, {}};
    auto members = j.find("members");
    // A missing list reads as no members, but one malformed entry, or more than 4096 entries,
    // refuses the whole channel.
    if (members != j.end()) {
        if (!members->is_array() || members->size() > 4096) return std::nullopt;
        for (auto& m : *members) {
            auto u = ReadUserInfo(m);
            if (!u) return std::nullopt;
            info.members.push_back(std::move(*u));
        }
    }
    return info;
}

std::optional<ChatMessage> ReadChatMessage(const Json& j) {
    auto id = IdField(j, "messageId");
    auto sentAt = IntField(j, "sentAt");
    auto* channel = StringField(j, "channel");
    auto* content = StringField(j, "content");
    // On a const Json, operator[] needs the key to exist, hence contains first.
    auto sender = j.contains("sender") ? ReadUserInfo(j["sender"]) : std::nullopt;
    if (!id || !sentAt || !channel || !content || !sender) return std::nullopt;
    return ChatMessage{*id, *sentAt, *channel, *content, std::move(*sender)};
}

std::optional<WhisperMessage> ReadWhisperMessage(const Json& j) {
    auto id = IdField(j, "messageId");
    auto sentAt = IntField(j, "sentAt");
    auto* content = StringField(j, "content");
    auto sender = j.contains("sender") ? ReadUserInfo(j["sender"]) : std::nullopt;
    auto recipient = j.contains("recipient") ? ReadUserInfo(j["recipient"]) : std::nullopt;
    auto isNew = j.find("isNew");
    if (!id || !sentAt || !content || !sender || !recipient || isNew == j.end() || !isNew->is_boolean())
        return std::nullopt;
    return WhisperMessage{*id, *sentAt, std::move(*sender), std::move(*recipient), *content, isNew->get<bool>()};
}

Json ToJson(const UserInfo& u) {
    return {{"name", u.name}, {"displayId", u.displayId}, {"userType", static_cast<int>(u.userType)}};
}

Json ToJson(const ChannelInfo& c) {
    // Starting from an array makes an empty channel write [] and not null, which ReadChannelInfo
    // would refuse.
    Json members = Json::array();
    for (auto& m : c.members) members.push_back(ToJson(m));
    return {{"name", c.name}, {"members", std::move(members)}};
}

Json ToJson(const ChatMessage& m) {
    return {{"t", "chat"},           {"messageId", m.messageId.Hex()}, {"sentAt", m.sentAt},
            {"channel", m.channel},  {"content", m.content},           {"sender", ToJson(m.sender)}};
}

Json ToJson(const WhisperMessage& m) {
    return {{"t", "whisper"},          {"messageId", m.messageId.Hex()},     {"sentAt", m.sentAt},
            {"sender", ToJson(m.sender)}, {"recipient", ToJson(m.recipient)}, {"content", m.content},
            {"isNew", m.isNew}};
}

std::optional<size_t> CodePoints(std::string_view s) {
    size_t count = 0;
    for (size_t i = 0; i < s.size(); ++count) {
        const auto c = static_cast<unsigned char>(s[i]);
        // The lead byte's top bits give the length: 0xE2 >> 4 is 14, so three bytes. A
        // continuation byte in lead position matches no case and gives 0, which ends the count
        // with nullopt.
        size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (len == 0 || i + len > s.size()) return std::nullopt;
        for (size_t k = 1; k < len; ++k)
            if ((static_cast<unsigned char>(s[i + k]) >> 6) != 2) return std::nullopt;
        i += len;
    }
    return count;
}

// Empty text counts as blank, as all_of is true for no characters. Only ASCII white space is known
// here: the space and codes 9 to 13.
bool IsBlank(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); });
}

bool IsAcceptableText(std::string_view text, size_t maxCodePoints) {
    auto n = CodePoints(text);
    // The limit counts code points, not bytes: 300 three-byte characters fit the default limit at
    // 900 bytes.
    if (!n || *n == 0 || *n > maxCodePoints || IsBlank(text)) return false;
    return std::none_of(text.begin(), text.end(), [](char ch) {
        // Where char is signed, bytes from 0x80 up would be negative and fall under the < 0x20
        // test; the cast lets multi-byte characters through.
        const auto c = static_cast<unsigned char>(ch);
        return c == '<' || c == '>' || c == '\\' || c < 0x20 || c == 0x7F;
    });
}

std::string ChatUserIdForDevice(std::string_view deviceId) {
    // The same device gives the same id each time, 64 hex characters from 32 digest bytes. A
    // changed prefix would change the ids.
    const std::string input = "chat-user-id:" + std::string(deviceId);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    EVP_Digest(input.data(), input.size(), digest, &len, EVP_sha256(), nullptr);
    std::string out;
    for (unsigned int i = 0; i < len; ++i) {
        out += kHex[digest[i] >> 4];
        out += kHex[digest[i] & 15];
    }
    return out;
}

}  // namespace plat::chat
