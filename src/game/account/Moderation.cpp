/*
 * Lets moderators ban and administrators promote, kick or teleport to the player whose row or chat
 * message this control sits on. Each action first reads that player's name again into
 * concerningUsername and turns away a user acting on their own account. Bans and promotions then
 * go to the backend as routines over one channel, while kicks and teleports act directly on the
 * Player objects in the scene. Announce tells the players about promotions, kicks and teleports.
 */
#include "game/account/Moderation.h"

#include "game/account/BackendIdentity.h"
#include "game/account/BackendSettings.h"
#include "game/account/ReportPlayer.h"
#include "game/core/AccountInfo.h"
#include "game/core/CommonVars.h"
#include "game/core/Player.h"
#include "game/core/UIStuff.h"
#include "platform/core/Application.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/ui/Button.h"
#include "platform/ui/RichText.h"
#include "platform/ui/Text.h"

namespace game {

namespace {

constexpr const char* kReportFailed = "Failed to send report!";

bool IsAdministrator() { return AccountInfo::Get().rank == "A"; }

}  // namespace

// ---------------------------------------------------------------------------
// The control on its row or message

void Moderation::OnEnable() {
    const AccountInfo& account = AccountInfo::Get();
    // For everyone else the method ends here, so the panel stays as the scene set it and no name
    // is taken.
    if (!account.IsModerator()) return;
    SetActive(modPanel, true);
    if (IsAdministrator()) SetActive(adminLock, false);
    concerningUsername = TakeConcerningUsername();
}

std::string Moderation::TakeConcerningUsername() {
    // In chat the name is the "Author" text under the first child, with its markup removed so that
    // it can be compared with plain user names. Otherwise the parent is the player's row. Either
    // way a part that is not found gives an empty name.
    if (chatModPanel) {
        plat::Transform* first = GetTransform().GetChild(0);
        plat::Transform* author = first ? first->Find("Author") : nullptr;
        const auto* text = author ? author->gameObject->GetComponent<plat::ui::Text>() : nullptr;
        return text ? plat::ui::PlainText(text->text) : std::string();
    }
    plat::Transform* row = GetTransform().Parent();
    return row ? RowUsername(*row) : std::string();
}

void Moderation::RefreshConcerningUsername() {
    // A row gets its name right after it is made, so the name is read again
    // for every action.
    if (std::string now = TakeConcerningUsername(); !now.empty()) concerningUsername = std::move(now);
}

// Looks for the button among the row's children by its object name, so renaming it in the scene
// makes this do nothing, without a message.
void Moderation::DisableRowButton(const char* name) {
    plat::Transform* row = GetTransform().Parent();
    plat::Transform* button = row ? row->Find(name) : nullptr;
    if (auto* b = button ? button->gameObject->GetComponent<plat::ui::Button>() : nullptr) b->interactable = false;
}

std::string Moderation::GameName() const {
    // The component's own value wins; the deployment's is used only when that is empty, and
    // without settings the result is empty.
    if (!gameName.empty()) return gameName;
    const BackendSettings& settings = BackendSettings::Get();
    return settings.values ? settings.values->gameName : std::string();
}

std::string Moderation::ContactAddress() const {
    const BackendSettings& settings = BackendSettings::Get();
    return settings.values ? settings.values->contactAddress : std::string();
}

void Moderation::Announce(const std::string& message) {
    // Goes out through the local player's object, so nothing is announced while there is none.
    if (Player* me = CommonVars::Get().ourPlayer.Get()) me->Rpc(&Player::RPC_ShowNotification, message, false, false);
}

// ---------------------------------------------------------------------------
// Ban

void Moderation::BanForWhat() {
    // Copies the typed reason into banForWhat, which is what SendPlayerBan checks and sends; text
    // typed after this call is not seen until it runs again.
    if (const plat::ui::InputField* field = banReason.Get()) banForWhat = field->GetText();
}

void Moderation::SendPlayerBan() {
    RefreshConcerningUsername();
    // Tested before the reason, so a moderator on their own row gets this notice even with the
    // reason left empty.
    if (concerningUsername == AccountInfo::Get().username) {
        DisableRowButton("Report Button");
        UIStuff::ShowNotification("<color=red>ERROR</color>: You can't ban yourself!");
        return;
    }
    if (banForWhat.empty()) {
        UIStuff::ShowNotification("<color=red>ERROR</color>: Please enter a reason!");
        return;
    }
    // One forbidden character anywhere refuses the whole reason; nothing is stripped or replaced.
    if (banForWhat.find_first_of(kReasonIllegal) != std::string::npos) {
        UIStuff::ShowNotification(kIllegalReason);
        return;
    }
    StartRoutine(StartPlayerBan(concerningUsername, banForWhat));
}

// Takes both strings by value: the routine goes on after SendPlayerBan has returned, and
// concerningUsername may by then name someone else.
plat::Routine Moderation::StartPlayerBan(std::string suspect, std::string reason) {
    BackendRequest request;
    request.endpoint = endpoints::BanPlayer;
    request.ownErrors = {kReportFailed};
    request.giveUpNotice = "<color=red>ERROR</color>: Failed to ban player after 10 tries!";
    const std::string contact = ContactAddress();
    request.unexpectedTitle = "Unknown Error";
    request.unexpectedMessage =
        "Failed to send your report due to an unknown error! Please contact the developer at " + contact;
    const std::string game = GameName();
    request.buildForm = [suspect, reason, game](plat::web::Form& form) {
        // The moderator is read when the form is built, and the device identifier is derived from
        // the moderator's name, not the suspect's.
        const AccountInfo& account = AccountInfo::Get();
        const std::optional<std::string> device = BackendIdentity::DeviceIdFor(account.username);
        if (!device) return false;
        form.Add("device_id", *device);
        form.Add("moderator_username", account.username);
        form.Add("suspect_username", suspect);
        form.Add("for_what", reason);
        form.Add("game_name", game);
        return true;
    };
    // The ban is announced at once; its outcome shows on the moderators'
    // channel as well.
    UIStuff::ShowNotification("Check the Discord server to see if it happened.");
    const BackendReply reply = co_await channel.Run(std::move(request));
    // An own error is the backend's refusal, kReportFailed. The notices for giving up and for an
    // unexpected reply were set on the request above.
    if (reply.kind == ReplyKind::OwnError)
        UIStuff::ShowError("Failed to Send Ban!",
                           "Ban delivery failed! Note that you can't ban admins and only moderators can ban players!");
    if (reply.kind == ReplyKind::Success)
        UIStuff::ShowNotification("<b>" + plat::ui::EscapeMarkup(suspect) + "</b> is banned successfully!");
}

// ---------------------------------------------------------------------------
// Promotion

void Moderation::PromotePlayerTo(std::string toAWhat) {
    RefreshConcerningUsername();
    if (concerningUsername == AccountInfo::Get().username) {
        DisableRowButton("Report Button");
        UIStuff::ShowNotification("<color=red>ERROR</color>: You can't promote yourself!");
        return;
    }
    StartRoutine(StartPromotionTo(concerningUsername, std::move(toAWhat)));
}

// Works like StartPlayerBan, with copies of both strings, but sends the administrator's name and
// the wanted rank, and no game name.
plat::Routine Moderation::StartPromotionTo(std::string suspect, std::string toWhat) {
    BackendRequest request;
    request.endpoint = endpoints::PromotePlayer;
    request.status = kPromotionStatus;
    request.ownErrors = {kReportFailed};
    request.giveUpNotice = "<color=red>ERROR</color>: Failed to promote player after 10 tries!";
    const std::string contact = ContactAddress();
    request.unexpectedTitle = "Unknown Error";
    request.unexpectedMessage =
        "Failed to send your promotion due to an unknown error! Please contact the developer at " + contact;
    request.buildForm = [suspect, toWhat](plat::web::Form& form) {
        const AccountInfo& account = AccountInfo::Get();
        const std::optional<std::string> device = BackendIdentity::DeviceIdFor(account.username);
        if (!device) return false;
        form.Add("device_id", *device);
        form.Add("admin_username", account.username);
        form.Add("promoted_username", suspect);
        form.Add("to_what", toWhat);
        return true;
    };
    const BackendReply reply = co_await channel.Run(std::move(request));
    // Leaves the control on the screen, since this call brought no answer. Every other outcome,
    // failures included, reaches the end and hides it.
    if (reply.kind == ReplyKind::Ignored || reply.kind == ReplyKind::Aborted) co_return;
    if (reply.kind == ReplyKind::OwnError)
        UIStuff::ShowError("Failed to Send Promotion!",
                           "Promotion delivery failed! Please try again later or contact the developer at " + contact);
    if (reply.kind == ReplyKind::Success) {
        const Player* me = CommonVars::Get().ourPlayer.Get();
        // Without a local player the name is empty, but then Announce sends nothing either.
        const std::string admin = me ? plat::ui::EscapeMarkup(me->username.Get()) : std::string();
        Announce("Admin <color=red>" + admin + "</color> promoted <color=yellow>" + plat::ui::EscapeMarkup(suspect) +
                 "</color> to a <color=orange>VIP</color> member!");
    }
    gameObject->SetActive(false);
}

// ---------------------------------------------------------------------------
// Kick and teleport (administrators)

// The local player, when an administrator acts on another player; a player
// acting on itself gets `selfNotice`, and anyone else's client quits.
Player* Moderation::AdministratorActingOnOther(const char* selfNotice) {
    // The name has to be fresh before the comparison below, or an action could be judged against
    // the player shown earlier.
    RefreshConcerningUsername();
    Player* me = CommonVars::Get().ourPlayer.Get();
    // Comes before the rank check, so a user without the rank who picks their own row gets the
    // notice and the game does not quit.
    if (me && concerningUsername == me->username.Get()) {
        UIStuff::ShowNotification(selfNotice);
        return nullptr;
    }
    if (!IsAdministrator()) {
        App().Quit();
        return nullptr;
    }
    // Can still be null for an administrator who has no local player, so both callers test it
    // before they use it.
    return me;
}

void Moderation::KickPlayer() {
    Player* me = AdministratorActingOnOther("You can't kick yourself :|");
    if (!me) return;
    const std::string admin = plat::ui::EscapeMarkup(me->username.Get());
    // Goes through all players without stopping at the first match, so each one with that name is
    // kicked and announced.
    for (Player* player : FindObjectsOfType<Player>()) {
        if (player->username.Get() != concerningUsername) continue;
        player->Rpc(&Player::RPC_Kick);
        Announce("Admin <color=red>" + admin + "</color> kicked <color=yellow>" +
                 plat::ui::EscapeMarkup(concerningUsername) + "</color> out.");
    }
}

void Moderation::TeleportToPlayer() {
    Player* me = AdministratorActingOnOther("You're already near yourself :|");
    if (!me) return;
    const std::string admin = plat::ui::EscapeMarkup(me->username.Get());
    plat::PhysicsWorld& physics = plat::PhysicsWorld::Of(GetWorld());
    for (Player* player : FindObjectsOfType<Player>()) {
        if (player->username.Get() != concerningUsername) continue;
        const plat::Transform& target = player->GetTransform();
        // Looks 1 unit ahead of the target along its facing, on the default layer only, to choose
        // the side to arrive on. For a target at z 5 the new position has z 6 when nothing is hit
        // and z 4 when something is; x and y stay the same.
        const bool blocked = physics.Raycast(target.Position(), target.Forward(), 1.0f, onlyDefaultLayer).has_value();
        plat::Vector3 at = target.Position();
        at.z += blocked ? -1.0f : 1.0f;
        me->teleportPos = at;
        me->teleportRot = plat::Quaternion::Identity();
        // Set last, once position and rotation are in place. This method only files the request on
        // the local player and does not move it.
        me->doTeleportation = true;
        Announce("Admin <color=red>" + admin + "</color> teleported to <color=yellow>" +
                 plat::ui::EscapeMarkup(concerningUsername) + "</color>");
    }
}

}  // namespace game
