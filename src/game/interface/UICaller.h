#pragma once
// The menu and pause hub: play modes, the session buttons, back to the
// menu, quit, links, emotes and the car key. One per scene; its public
// operations are bound to the scene's buttons.
#include <string>
#include <string_view>
#include <vector>

#include "game/core/MenuHub.h"
#include "platform/core/Assets.h"
#include "platform/core/Component.h"
#include "platform/core/Routine.h"
#include "platform/net/SessionTypes.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Sprite.h"

namespace game {

class Item;
class NetManager;
class Player;

class UICaller : public plat::Component, public MenuHub {
public:
    // ---- scene values ----
    plat::Ref<plat::GameObject> pausePanel;
    plat::Ref<plat::GameObject> emotePanel;
    std::vector<plat::Ref<plat::ui::Button>> carKeysOtherThanSpawn;  // lock, kick-out, remove
    std::vector<plat::Ref<plat::GameObject>> emoteButtons;           // named like their emotes
    plat::Ref<plat::ui::Image> carLock;
    plat::AssetRef<plat::ui::Sprite> carLocked, carUnlocked;

    // ---- run time ----
    std::string linkToOpen;

    // Play modes.
    void PlayPublicGame() override;
    void PlaySinglePlayerGame();
    void PlaySocialSpace();
    void LoadANewSession(int sceneIndex);
    void GoBackToMainMenu();

    // Pause and navigation.
    void PauseOrUnpause(bool pause) override;
    void AskIfGoBackToMainMenu();
    void AskIfGoBackToLoginMenu();
    void AskIfQuitTheGame();
    void QuitTheGame();
    void ComingSoon();
    void CameraNextPlayer();
    void CameraPrevPlayer();
    void PrivateGameStart();

    // Links.
    void AskIfOpenThisLink(std::string link) override;
    void OpenTheLink();
    plat::Routine EnableLoadingPanelForASec();
    // The archived wiki page of a level scene, or the wiki's main page, from
    // the deployment settings; empty when they give none.
    static std::string WikiLinkOf(std::string_view sceneName);
    // Links the hub hands to the system: absolute http(s) addresses only.
    static bool IsOpenableLink(std::string_view link);

    // Emotes.
    void DoEmote(int which);

    // Car key.
    void CarLockUnlock();
    void CarKickPeopleOut();
    void CarSpawn();
    void CarRemove();
    plat::Routine LockOrUnlockAfterASecond();
    plat::Routine KickPeopleOutAfterASecond();
    void PlayKeyAnimation(plat::GameObject* car);
    plat::Routine CarDespawnAndSpawn();

    // How long a lock or unlock waits for the car's authority before it
    // gives up without writing.
    static constexpr double kCarAuthorityWaitSeconds = 3.0;
    static constexpr const char* kWikiLinkKey = "This Level's wiki page";

    void OnStart() override;
    void OnUpdate() override;
    void OnApplicationFocus(bool focused) override;

    static void Describe(auto& t) {
        using U = UICaller;
        t.Field("pausePanel", &U::pausePanel).Field("emotePanel", &U::emotePanel);
        t.Field("carKeysOtherThanSpawn", &U::carKeysOtherThanSpawn).Field("emoteButtons", &U::emoteButtons);
        t.Field("carLock", &U::carLock).Field("carLocked", &U::carLocked).Field("carUnlocked", &U::carUnlocked);
        t.Method("PlayPublicGame", &U::PlayPublicGame).Method("PlaySinglePlayerGame", &U::PlaySinglePlayerGame);
        t.Method("PlaySocialSpace", &U::PlaySocialSpace).Method("LoadANewSession", &U::LoadANewSession);
        t.Method("GoBackToMainMenu", &U::GoBackToMainMenu).Method("PauseOrUnpause", &U::PauseOrUnpause);
        t.Method("AskIfGoBackToMainMenu", &U::AskIfGoBackToMainMenu);
        t.Method("AskIfGoBackToLoginMenu", &U::AskIfGoBackToLoginMenu);
        t.Method("AskIfQuitTheGame", &U::AskIfQuitTheGame).Method("QuitTheGame", &U::QuitTheGame);
        t.Method("ComingSoon", &U::ComingSoon);
        t.Method("CameraNextPlayer", &U::CameraNextPlayer).Method("CameraPrevPlayer", &U::CameraPrevPlayer);
        t.Method("PrivateGameStart", &U::PrivateGameStart);
        t.Method("AskIfOpenThisLink", &U::AskIfOpenThisLink).Method("OpenTheLink", &U::OpenTheLink);
        t.Method("DoEmote", &U::DoEmote);
        t.Method("CarLockUnlock", &U::CarLockUnlock).Method("CarKickPeopleOut", &U::CarKickPeopleOut);
        t.Method("CarSpawn", &U::CarSpawn).Method("CarRemove", &U::CarRemove);
    }

private:
    bool inMenu = false;  // the scene of this hub is the menu or the start-up
    static bool InMenuOrStartup(std::string_view scene) { return scene == "Menu" || scene == "Startup"; }
    // True when the account is banned; the ban panel is then shown.
    bool BanCheck();
    NetManager* FindNetManager();
    // Offline public play's level: the one an exit named, else the level of
    // this hub's scene, else (from the menu) single player's.
    int OfflineLevelIndex() const;
    // The session start arguments every play mode shares.
    plat::net::StartArgs SessionArgs(plat::net::GameMode mode, std::string name, int sceneIndex);
    void ShutDownTheRunner();
    Item* OurCarItem() const;
    void ShowCarLock(const plat::AssetRef<plat::ui::Sprite>& sprite);
};

}  // namespace game
