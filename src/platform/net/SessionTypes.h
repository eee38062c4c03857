#pragma once
// Values the game hands to the session service: authentication, region
// settings and the description of a session start.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace plat::net {

// Custom authentication values: an ordered list where keys may repeat; the
// last occurrence of a key is the one that counts.
class AuthValues {
public:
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

struct AppSettings {
    bool useNameServer = true;
    std::string fixedRegion = "eu";
};

enum class GameMode { Shared, Single };

// A scene by build index, or by content path for downloaded levels.
using SceneRef = std::variant<int, std::string>;

struct StartArgs {
    GameMode mode = GameMode::Shared;
    std::string sessionName;
    std::optional<SceneRef> scene;
    std::optional<int> playerCount;
    std::string customLobbyName;
    AuthValues auth;
    AppSettings appSettings;
    bool mayCreate = true;
};

}  // namespace plat::net
