#pragma once
// The persistent owner of the player's network sessions: the region, the
// account refresh before a load, the menu session, every level load (a fresh
// runner each time), the shutdown-reason panels, the downloadable-level gate,
// the ping display and the build-index tables of the levels.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "game/account/BackendRequest.h"
#include "platform/core/Component.h"
#include "platform/core/Routine.h"
#include "platform/math/Color.h"
#include "platform/net/NetworkRunner.h"
#include "platform/net/SessionTypes.h"
#include "platform/ui/Image.h"

namespace plat {
class World;
}

namespace game {

class NetManager : public plat::Component {
public:
    // ---- scene values ----
    bool dontLoadMenu = false;
    int32_t levelToLoadInsteadOfMenu = 0;
    std::string netRunner = "Templates/Net/NetRunner.json";  // the runner template
    std::string gameName = "Vayle";
    plat::Gradient pingGradient;

    // ---- run time ----
    plat::net::StartResult result;
    bool updateLoadingState = false;
    double ping = 0;
    plat::Ref<plat::ui::Image> pingIcon;
    plat::net::StartArgs menuArgs;
    std::optional<plat::WaitSeconds> oneSecWait;

    static void Describe(auto& t) {
        t.Field("dontLoadMenu", &NetManager::dontLoadMenu);
        t.Field("levelToLoadInsteadOfMenu", &NetManager::levelToLoadInsteadOfMenu);
        t.Field("netRunner", &NetManager::netRunner);
        t.Field("gameName", &NetManager::gameName);
        t.Field("pingGradient", &NetManager::pingGradient);
    }

    // Refreshes the account, then loads. One refresh at a time: a second
    // call while one runs is ignored. Offline accounts skip the refresh.
    void CheckUserInfoThenLoadLevel(int sceneName, plat::net::StartArgs game, bool lobby, bool menu);
    // Replaces the runner, then joins the lobby or starts the session of
    // `sceneName` (a build index; -1 with `lobby`). `menu` uses menuArgs.
    // A direct load cancels a refresh under way.
    void LoadLevel(int sceneName, const plat::net::StartArgs& game, bool lobby, bool menu);
    // Rebuilds CommonVars::appSettings for CommonVars::preferedRegion. In the
    // menu a running session is shut down; inside a level the new region
    // takes effect at the next load.
    void SetRegion();
    static plat::net::AppSettings BuildCustomAppSetting(std::string_view region);
    static void ShowNetError(plat::net::ShutdownReason reason);

    // Build index of a level path, or -1.
    static int GetLegacySceneIndex(const plat::World& world, std::string_view scenePath);
    // The downloadable level's content path of an index (4..16), if any.
    static std::optional<std::string> GetDownloadableScenePath(int sceneName);
    static plat::net::SceneRef GetSessionSceneRef(int sceneName);
    // The build index a session of this name plays: its level key's index,
    // 2 for a private room (no "#"), N for "New Session#N", 1 for the social
    // space; -1 when the name says nothing.
    static int SessionNameSceneIndex(const plat::World& world, std::string_view sessionName);
    bool CanProceedWithDlcLevel(int sceneName);

    // The refresh's counter and request.
    const BackendChannel& Channel() const { return channel; }
    bool Refreshing() const { return static_cast<bool>(refreshRoutine); }

    void OnStart() override;
    void OnUpdate() override;

    static constexpr const char* kLobbyName = "TheLobby";

private:
    plat::Routine RefreshThenLoad(int sceneName, plat::net::StartArgs game, bool lobby, bool menu);
    plat::Routine Load(int sceneName, plat::net::StartArgs game, bool lobby, bool menu);
    plat::Routine PingDisplay();
    bool SpawnTheNetRunner();
    void ShowBan(const std::string& reason);

    BackendChannel channel;
    plat::RoutineHandle refreshRoutine;
    plat::RoutineHandle loadRoutine;
    plat::Ref<plat::net::NetworkSceneManager> sceneManager;
};

}  // namespace game
