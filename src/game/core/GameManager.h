#pragma once
// The level's manager: publishes the level's objects into CommonVars and
// sends an inactive player back to the menu.
#include "platform/core/Component.h"
#include "platform/core/Event.h"
#include "platform/core/Routine.h"
#include "platform/core/SceneManager.h"

namespace game {

class GameManager : public plat::Component {
public:
    // Scene values.
    bool setOurPlayerToPlayerTag = false;
    // Run time.
    bool carSupportedLevel = false;
    float autoKickTimer = -1;

    void LevelLoaded(const plat::SceneInfo& scene, plat::LoadSceneMode mode);
    // After a remote player left alive: the cars of players who are gone,
    // and the free cars that still name an owner, are emptied and removed.
    void CleanTheCars();
    plat::Routine CleanTheCarsAfterASecond();

    void OnCreate() override;
    void OnStart() override;
    void OnUpdate() override;
    void OnApplicationQuit() override;

    static void Describe(auto& t) { t.Field("setOurPlayerToPlayerTag", &GameManager::setOurPlayerToPlayerTag); }

    static constexpr float kArmSeconds = 120;
    static constexpr float kAfterKeySeconds = 300;
    static constexpr float kWarnBelowSeconds = 60;

private:
    enum class KickState { NotArmed, Counting, Fired };
    static bool IsMenuLikeScene(std::string_view name);
    void SetAutoKickText(const std::string& text);
    void Kick();

    KickState kickState = KickState::NotArmed;
    plat::Subscription sceneLoadedToken;
};

}  // namespace game
