#pragma once
// The persistent receiver of the network runner's callbacks: spawns the
// local player, packs the input of every tick, tidies the scoreboard, writes
// connection statuses and turns failures into panels. In the session lobby
// it chooses the session to play (or lists them for moderators in the menu).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/core/InputData.h"
#include "platform/core/Component.h"
#include "platform/net/NetworkCallbacks.h"
#include "platform/net/NetworkRunner.h"
#include "platform/net/SessionTypes.h"

namespace plat {
class World;
}

namespace game {

class NetManager;

class NetCallbacks : public plat::Component, public plat::net::INetCallbacks {
public:
    // Scene value: the template of one button of the moderators' list.
    std::string sessionButton = "Templates/Net/SessionButton.json";

    plat::Ref<plat::GameObject> tempSpawnedSessionButton;
    plat::Ref<NetManager> netManager;
    InputData _data;
    int32_t mostPopulatedNumber = 0;
    plat::net::SessionInfo bestRoom;
    bool haveBestRoom = false;
    plat::net::StartArgs newArgs;

    static void Describe(auto& t) { t.Field("sessionButton", &NetCallbacks::sessionButton); }

    void OnStart() override;

    void LoadTheBestRoom(plat::net::NetworkRunner& runner, const std::vector<plat::net::SessionInfo>& sessions);
    // Like NetManager's, over the levels up to index 15; an unknown path
    // gives 2.
    static int GetLegacySceneIndex(const plat::World& world, std::string_view scenePath);
    // Empty when the path names no level.
    static std::optional<plat::net::SceneRef> GetSessionSceneRef(const plat::World& world, std::string_view scenePath);
    // The name a new public session of `level` gets: "<level>#<n>", n the
    // first number from the list's size up that no listed session uses.
    static std::string NewSessionName(std::string_view level, const std::vector<plat::net::SessionInfo>& sessions);

    // ---- runner callbacks ----
    void OnPlayerJoined(plat::net::NetworkRunner& runner, plat::net::PlayerRef player) override;
    void OnPlayerLeft(plat::net::NetworkRunner& runner, plat::net::PlayerRef player) override;
    void OnInput(plat::net::NetworkRunner& runner, plat::net::NetworkInput& input) override;
    void OnShutdown(plat::net::NetworkRunner& runner, plat::net::ShutdownReason reason) override;
    void OnConnectedToServer(plat::net::NetworkRunner& runner) override;
    void OnConnectRequest(plat::net::NetworkRunner& runner) override;
    void OnConnectFailed(plat::net::NetworkRunner& runner, plat::net::ConnectFailedReason reason) override;
    void OnSessionListUpdated(plat::net::NetworkRunner& runner,
                              const std::vector<plat::net::SessionInfo>& sessions) override;
    void OnSceneLoadStart(plat::net::NetworkRunner& runner) override;

private:
    NetManager* FindNetManager();
    void AddSessionButton(const plat::net::SessionInfo& session);

    // The lobby runner that already chose: its later lists only refresh the
    // moderators' buttons.
    plat::Ref<plat::net::NetworkRunner> decidedRunner;
};

// A session button of the moderators' list: its object's name is the
// session's name.

}  // namespace game
