#pragma once
// The chat service's records and its wire form: every frame is a u32
// big-endian length and a UTF-8 JSON object {"t": type, ...} of at most
// 16 KiB. Message ids travel as 32 hex characters, times as epoch
// milliseconds (UTC).
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "nlohmann/json.hpp"

namespace plat::chat {

using Json = nlohmann::json;

inline constexpr size_t kMaxFrameBytes = 16 * 1024;
inline constexpr size_t kMaxContentCodePoints = 300;
inline constexpr size_t kMaxNameCodePoints = 64;
inline constexpr size_t kMaxReportCharacters = 500;
inline constexpr int kProtocol = 1;

enum class UserType : int { Standard = 0, System = 1, Moderator = 2, Support = 3, Ai = 4 };

// 16 bytes; all zeros is "no id".
struct MessageId {
    std::array<uint8_t, 16> bytes{};
    bool IsZero() const;
    std::string Hex() const;
    static std::optional<MessageId> FromHex(std::string_view hex);
    static MessageId Random();
    auto operator<=>(const MessageId&) const = default;
};

struct UserInfo {
    std::string name;
    std::string displayId;
    UserType userType = UserType::Standard;
};

struct ChannelInfo {
    std::string name;
    std::vector<UserInfo> members;
};

struct ChatMessage {
    MessageId messageId;
    int64_t sentAt = 0;  // UTC, milliseconds since the epoch
    std::string channel;
    std::string content;
    UserInfo sender;
};

struct WhisperMessage {
    MessageId messageId;
    int64_t sentAt = 0;
    UserInfo sender;
    UserInfo recipient;
    std::string content;
    bool isNew = false;
};

struct Welcome {
    std::string displayId;
};
struct SetUserNameAnswer {
    std::string displayId;
};
struct UserSilenceInfo {
    std::string channel;
    UserInfo user;
    bool silenced = false;
};

// Authentication values shown to the server (key, value), never logged.
using AccountProof = std::vector<std::pair<std::string, std::string>>;

// ---- frames ----
std::vector<uint8_t> Frame(const Json& message);
// The length of the complete frame at the start of `bytes`: 0 while more is
// needed, nullopt when the announced length is over the limit.
std::optional<size_t> CompleteFrameLength(std::span<const uint8_t> bytes);
// The JSON object of a frame's body; nullopt when it is not an object with
// a string "t".
std::optional<Json> ParseBody(std::string_view body);

// ---- reading with bounds: nullopt on any missing or malformed field ----
const std::string* StringField(const Json& j, const char* key);
std::optional<UserInfo> ReadUserInfo(const Json& j);
std::optional<ChannelInfo> ReadChannelInfo(const Json& j);
std::optional<ChatMessage> ReadChatMessage(const Json& j);
std::optional<WhisperMessage> ReadWhisperMessage(const Json& j);

Json ToJson(const UserInfo& u);
Json ToJson(const ChannelInfo& c);
Json ToJson(const ChatMessage& m);  // {"t":"chat",...}
Json ToJson(const WhisperMessage& m);  // {"t":"whisper",...}

// ---- text rules ----
// Code points of valid UTF-8; nullopt when it is not valid.
std::optional<size_t> CodePoints(std::string_view utf8);
bool IsBlank(std::string_view text);
// What the server carries: valid UTF-8, not blank, at most `maxCodePoints`,
// no "<", ">", "\" and no control characters.
bool IsAcceptableText(std::string_view text, size_t maxCodePoints = kMaxContentCodePoints);

// The chat user id of a device: hex SHA-256 of "chat-user-id:" + device id,
// so the chat never sees the device identifier itself.
std::string ChatUserIdForDevice(std::string_view deviceId);

}  // namespace plat::chat
