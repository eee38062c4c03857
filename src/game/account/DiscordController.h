#pragma once
// "Continue with Discord" on the start-up screens, and the game's presence
// on the player's Discord profile.
//
// When enabled it connects to the Discord client on this machine and shows
// the presence for as long as the start-up scene lives. The button takes the
// Discord user logged in to that client and logs in with this device
// ("/id/auto-login.php"); a device the backend does not know gets an account
// made for the Discord user ("/id/register-discord.php") and logs in again.
// A login ends like the normal one: AccountInfo filled, the session values
// built, the network runner and NetManager activated. The connection check
// ("/id/check-discord-code.php") is the other way into the same flow.
//
// Without a Discord client (none running, or Android) the button is off and
// says why, and nothing else happens. One flow at a time: a press while one
// runs is ignored, and however often the button is pressed there is one
// subscription to the user event. The user event is taken only while the
// screens still show where the press led, so a player who went back is not
// logged in behind their back.
#include <cstdint>
#include <memory>
#include <string>

#include "game/account/BackendRequest.h"
#include "platform/core/Component.h"
#include "platform/core/Event.h"
#include "platform/core/GameObject.h"
#include "platform/discord/Discord.h"
#include "platform/ui/Text.h"

namespace game {

class TolvaneStartup;

class DiscordController : public plat::Component {
public:
    // ---- scene values ----
    plat::Ref<plat::ui::Text> continueWithDiscordButtonText;  // its parent holds the button
    plat::Ref<plat::GameObject> netManager, netRunner;
    int64_t clientID = 0;  // the application's id with Discord
    plat::Ref<plat::GameObject> checkDiscordPanel;
    // The start-up screens, whose machine takes the triggers "Discord", "Go"
    // and "Back" (and moves the screens' animator with it).
    plat::Ref<TolvaneStartup> UIAnimator;
    // Sent as `device_id` by the connection check; when the scene leaves it
    // empty the check sends this device's hashed identifier.
    std::string hexString;

    // ---- from the deployment settings, taken when a flow starts ----
    std::string gameName;

    // ---- state ----
    std::unique_ptr<plat::discord::Core> discord;
    plat::discord::UserManager* userManager = nullptr;
    plat::discord::User user;  // `username` is replaced by the login name
    BackendChannel channel;    // currentWebRequest, currentForm, retries

    static constexpr const char* kUnavailableOnAndroid = "Discord available on PC";
    static constexpr const char* kNotRunning = "Discord is not running";

    // The name a Discord user's account gets: the Discord name cut to its
    // first 13 characters and its last when it is longer than 14, every
    // character outside the user-name alphabet as "_", then "_" and the last
    // 4 characters of the hashed device identifier. At most 19 characters.
    static std::string LoginName(std::string_view discordName, std::string_view hashedDeviceId);

    // ---- bound to the screens' buttons ----
    void ContinueWithDiscord();
    void CheckDiscordConnection();
    // The user event's handler.
    void GetUserInfo();

    // A login, a registration or the connection check is running.
    bool Busy() const { return *running > 0; }
    bool ClientAvailable() const { return discord != nullptr && clientRunning; }

    void OnEnable() override;
    void OnStart() override;
    void OnUpdate() override;
    void OnDisable() override;
    void OnDestroy() override;

    static void Describe(auto& t) {
        using T = DiscordController;
        t.Field("continueWithDiscordButtonText", &T::continueWithDiscordButtonText);
        t.Field("netManager", &T::netManager).Field("netRunner", &T::netRunner);
        t.Field("clientID", &T::clientID).Field("checkDiscordPanel", &T::checkDiscordPanel);
        t.Field("UIAnimator", &T::UIAnimator).Field("hexString", &T::hexString);
        t.Method("ContinueWithDiscord", &T::ContinueWithDiscord);
        t.Method("CheckDiscordConnection", &T::CheckDiscordConnection);
    }

private:
    void Trigger(std::string_view trigger);
    // Off, with the reason on its label, when no Discord client serves.
    void ShowButtonAvailability();
    // One subscription to the user event, made anew on each press so a
    // user already known is heard again.
    void WaitForUser();
    bool StillWaitingHere() const;
    void ShowBan(const std::string& reason);

    plat::Routine AutoLogin(bool afterRegistration);
    plat::Routine RegisterStart();
    plat::Routine CheckDiscordCodeStart();
    plat::Routine Finish();

    plat::Subscription userUpdates;
    bool clientRunning = true;
    bool buttonShownAvailable = true;
    bool waitingForUser = false;
    std::string waitingScreen;  // where the press led
    std::shared_ptr<int> running = std::make_shared<int>(0);
};

}  // namespace game
