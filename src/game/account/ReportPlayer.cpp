/*
 * Sends a report about the player whose scoreboard row holds this control. SendPlayerReport reads
 * the name from the row, turns away self-reports, banned reporters and missing reasons, then
 * starts the routine that waits for the backend. The routine shows the result and hides the
 * control.
 */
#include "game/account/ReportPlayer.h"

#include "game/account/BackendSettings.h"
#include "game/core/AccountInfo.h"
#include "game/core/LangStrings.h"
#include "game/core/Player.h"
#include "game/core/UIStuff.h"
#include "platform/core/GameObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/RichText.h"

namespace game {

namespace {
constexpr const char* kReportFailed = "Failed to send report!";
}  // namespace

std::string RowUsername(plat::Transform& row) {
    const plat::ui::Text* text = Player::ScoreboardRowUsername(row);
    // A row without a name text gives an empty string, so callers needn't handle null.
    return text ? plat::ui::PlainText(text->text) : std::string();
}

plat::GameObject* RowReportButton(plat::Transform& row) {
    plat::Transform* button = row.Find("Report Button");
    return button ? button->gameObject : nullptr;
}

void ReportPlayer::SendPlayerReport() {
    plat::Transform* row = GetTransform().Parent();
    suspectUsername = row ? RowUsername(*row) : std::string();
    const AccountInfo& account = AccountInfo::Get();
    if (suspectUsername == account.username) {
        // The row's button is switched off as well, so the player can't keep trying to report
        // themselves from it.
        if (plat::GameObject* button = row ? RowReportButton(*row) : nullptr)
            if (auto* b = button->GetComponent<plat::ui::Button>()) b->interactable = false;
        UIStuff::ShowNotification(LangStrings::Get().errorSelfReport);
        return;
    }
    if (!account.banned.empty()) {
        const LangStrings& s = LangStrings::Get();
        // The ban text is escaped so that signs in it are shown as text and not read as markup.
        UIStuff::ShowError(s.errorBanTitle, s.errorBanMessage + plat::ui::EscapeMarkup(account.banned) + "</color>");
        return;
    }
    // A report needs a reason; nothing is sent without one.
    if (reportForWhat.empty()) {
        UIStuff::ShowNotification(kNoReason);
        return;
    }
    // The routine gets its own copies, so picking another reason meanwhile doesn't change the
    // report being sent.
    StartRoutine(StartPlayerReport(suspectUsername, reportForWhat));
}

plat::Routine ReportPlayer::StartPlayerReport(std::string suspect, std::string reason) {
    BackendRequest request;
    request.endpoint = endpoints::PlayerReport;
    request.status = kStatus;
    request.ownErrors = {kReportFailed};
    std::string game = gameName;
    // The control's own game name wins; the deployment's is used when that is empty and the
    // settings have values.
    if (game.empty() && BackendSettings::Get().values) game = BackendSettings::Get().values->gameName;
    request.buildForm = [suspect, reason, game](plat::web::Form& form) {
        form.Add("reporter_username", AccountInfo::Get().username);
        form.Add("suspect_username", suspect);
        form.Add("for_what", reason);
        form.Add("game_name", game);
        return true;
    };
    const BackendReply reply = co_await channel.Run(std::move(request));
    if (reply.kind == ReplyKind::Ignored) co_return;
    const LangStrings& s = LangStrings::Get();
    if (reply.kind == ReplyKind::OwnError) UIStuff::ShowError(s.errorUnknownTitle, s.errorUnknownMessage);
    if (reply.kind == ReplyKind::Success) UIStuff::ShowNotification(s.notifReportSent);
    // Failures close the control just as success does. Only an ignored request, which returned
    // above, or an aborted one leaves it open.
    if (reply.kind != ReplyKind::Aborted) gameObject->SetActive(false);
}

}  // namespace game
