#pragma once
// Values the game hands to the session service and gets back from it:
// authentication, region settings, the description of a session start,
// players, results and reasons.
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "platform/core/Ref.h"

namespace plat::net {

class NetworkSceneManager;

// Custom authentication values: an ordered list where keys may repeat; the
// last occurrence of a key is the one that counts.
class AuthValues {
public:
    enum class Type { Custom };
    Type type = Type::Custom;

    void Add(std::string key, std::string value) { entries.emplace_back(std::move(key), std::move(value)); }
    std::optional<std::string> Get(std::string_view key) const {
        for (auto it = entries.rbegin(); it != entries.rend(); ++it)
            if (it->first == key) return it->second;
        return std::nullopt;
    }
    const std::vector<std::pair<std::string, std::string>>& Entries() const { return entries; }
    bool Empty() const { return entries.empty(); }
    void Clear() { entries.clear(); }

private:
    std::vector<std::pair<std::string, std::string>> entries;
};

// What a caller asks of the authentication values of every connection: each
// key in `required` carries a non-empty value. `userNameKey` names the value
// that stands for the player's name when a peer declares none.
struct AuthRequirements {
    std::vector<std::string> required;
    std::string userNameKey;

    bool IsMetBy(const AuthValues& auth) const {
        for (const std::string& key : required) {
            auto v = auth.Get(key);
            if (!v || v->empty()) return false;
        }
        return true;
    }
    // The player's name in `auth`, empty when it has none.
    std::string UserNameIn(const AuthValues& auth) const {
        return userNameKey.empty() ? std::string() : auth.Get(userNameKey).value_or("");
    }
};

struct AppSettings {
    bool useNameServer = true;
    std::string fixedRegion = "eu";
};

// The region codes the name server knows.
bool IsKnownRegion(std::string_view code);

enum class GameMode { Shared, Single };

// A scene by build index, or by content path for downloaded levels.
using SceneRef = std::variant<int, std::string>;

struct StartArgs {
    GameMode mode = GameMode::Shared;
    std::string sessionName;
    std::optional<SceneRef> scene;
    Ref<NetworkSceneManager> sceneManager;  // empty: the runner loads the scene itself
    std::optional<int> playerCount;
    std::string customLobbyName;
    AuthValues auth;
    AppSettings appSettings;
    bool mayCreate = true;
};

// A peer's number in a session: from 1 in join order, never reused while
// the session lives. None is nobody.
struct PlayerRef {
    int32_t id = 0;
    static const PlayerRef None;
    static constexpr PlayerRef FromIndex(int32_t v) { return PlayerRef{v}; }
    constexpr int32_t PlayerId() const { return id; }
    constexpr bool IsNone() const { return id == 0; }
    constexpr bool IsRealPlayer() const { return id > 0; }
    constexpr auto operator<=>(const PlayerRef&) const = default;
};
inline constexpr PlayerRef PlayerRef::None{};

using NetworkId = uint32_t;

enum class ShutdownReason {
    Ok,
    Error,
    IncompatibleConfiguration,
    ServerInSession,
    DisconnectedByServerLogic,
    SessionClosed,
    SessionNotFound,
    MaxConcurrentUsers,
    InvalidRegion,
    SessionIdExists,
    SessionFull,
    InvalidAuthentication,
    CustomAuthenticationFailed,
    AuthenticationTicketExpired,
    CloudTimeout,
    AlreadyRunning,
};
const char* ToString(ShutdownReason reason);
// The reason a code on the wire stands for; nullopt past the last one.
std::optional<ShutdownReason> ReasonFromCode(uint32_t code);

enum class ConnectFailedReason { Timeout, Refused, ServerFull, Other };
const char* ToString(ConnectFailedReason reason);

struct StartResult {
    bool ok = false;
    ShutdownReason reason = ShutdownReason::Ok;
};

// One entry of a lobby's session list.
struct SessionInfo {
    std::string name;
    std::string region;
    int playerCount = 0;
    int maxPlayers = 0;
    bool isValid = false;
    int sceneBuildIndex = -1;  // -1 when the session's scene is a content path
};

// Who a player is, as the session service established it: a name and the
// claims about the player (a key and a text each) that the service's
// verifier vouched for; their meaning is the caller's. In the in-process
// service it is what the runner declared, never verified.
struct PlayerIdentity {
    using Claims = std::vector<std::pair<std::string, std::string>>;
    std::string userName;
    Claims claims;
    bool verified = false;

    // The value of the claim `key`, empty when there is none.
    std::string_view Claim(std::string_view key) const {
        for (auto& [k, v] : claims)
            if (k == key) return v;
        return {};
    }
    void SetClaim(std::string key, std::string value) {
        for (auto& [k, v] : claims)
            if (k == key) {
                v = std::move(value);
                return;
            }
        claims.emplace_back(std::move(key), std::move(value));
    }
    bool operator==(const PlayerIdentity&) const = default;
};

// What a remote call's handler learns about the call.
struct RpcInfo {
    PlayerRef source;
    bool isLocal = false;
    bool sourceHeldStateAuthority = false;
    bool sourceHeldInputAuthority = false;
};

}  // namespace plat::net
