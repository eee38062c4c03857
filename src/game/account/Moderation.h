#pragma once
// The moderation control of a scoreboard row or a chat message. Moderators
// and administrators see its panel and may ban the row's player through the
// backend; administrators also promote, kick from the session and teleport
// next to the player. Kick and teleport act through the player's own remote
// calls and teleport fields; every peer learns of them by a notification.
#include <string>
#include <string_view>

#include "game/account/BackendRequest.h"
#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/Routine.h"
#include "platform/core/Reflection.h"
#include "platform/ui/InputField.h"

namespace game {

class Player;

class Moderation : public plat::Component {
public:
    // ---- scene values ----
    bool chatModPanel = false;
    std::string gameName;  // empty: the deployment's
    plat::Ref<plat::GameObject> modPanel;
    plat::Ref<plat::ui::InputField> banReason;
    plat::Ref<plat::GameObject> adminLock;
    plat::LayerMask onlyDefaultLayer;

    // ---- state ----
    std::string banForWhat;
    BackendChannel channel;  // currentWebRequest, currentForm, retries
    std::string concerningUsername;

    static constexpr const char* kBanStatus = "Sending Report...";
    static constexpr const char* kPromotionStatus = "Sending Promotion...";
    // A ban reason is stored in the banned account's record, whose fields
    // these signs separate.
    static constexpr std::string_view kReasonIllegal = "|&~";
    static constexpr const char* kIllegalReason = "<color=red>ERROR</color>: The reason can't hold | & or ~!";

    void BanForWhat();
    void SendPlayerBan();
    void PromotePlayerTo(std::string toAWhat);
    void KickPlayer();
    void TeleportToPlayer();

    void OnEnable() override;

    static void Describe(auto& t) {
        using M = Moderation;
        t.Field("chatModPanel", &M::chatModPanel).Field("gameName", &M::gameName);
        t.Field("modPanel", &M::modPanel).Field("banReason", &M::banReason);
        t.Field("adminLock", &M::adminLock).Field("onlyDefaultLayer", &M::onlyDefaultLayer);
        t.Method("BanForWhat", &M::BanForWhat).Method("SendPlayerBan", &M::SendPlayerBan);
        t.Method("PromotePlayerTo", &M::PromotePlayerTo).Method("KickPlayer", &M::KickPlayer);
        t.Method("TeleportToPlayer", &M::TeleportToPlayer);
    }

private:
    std::string GameName() const;
    std::string ContactAddress() const;
    // The user name of the row or message this control sits on.
    std::string TakeConcerningUsername();
    void RefreshConcerningUsername();
    Player* AdministratorActingOnOther(const char* selfNotice);
    void DisableRowButton(const char* name);
    // Says it to every peer from the local player's own object.
    static void Announce(const std::string& message);

    plat::Routine StartPlayerBan(std::string suspect, std::string reason);
    plat::Routine StartPromotionTo(std::string suspect, std::string toWhat);
};

}  // namespace game
