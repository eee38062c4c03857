/*
 * Checks a typed comment, posts it with the target the gallery has set, and mirrors the result in
 * the gallery's texts. SendComment does the checks that need no backend and hands a copy of the
 * text to StartSendComment, which waits on the channel and acts only on success. The target fields
 * must be filled before SendComment runs, since they are copied when the post starts.
 */
#include "game/avatar/AdminCommentary.h"

#include "game/account/BackendSettings.h"
#include "game/avatar/AvatarShowcase.h"
#include "game/core/AccountInfo.h"
#include "game/core/UIStuff.h"
#include "platform/core/CivilDate.h"
#include "platform/core/Format.h"
#include "platform/core/Time.h"
#include "platform/ui/RichText.h"
#include "platform/ui/Utf8.h"

namespace game {

namespace {

std::string ContactAddress() {
    const auto& settings = BackendSettings::Get();
    return settings.values ? settings.values->contactAddress : std::string();
}

// The first character of `text` that is not allowed; empty when all are.
std::string FirstRefused(std::string_view text, std::string_view allowed) {
    for (char32_t c : plat::ui::DecodeUtf8(text)) {
        // The cast to char is exact only below 0x80, so a character outside ASCII is refused
        // whatever the allowed list holds.
        if (c < 0x80 && allowed.find(static_cast<char>(c)) != std::string_view::npos) continue;
        std::string refused;
        // The whole character is encoded again, so the notification can show an "é" and not one of
        // its two bytes.
        plat::ui::AppendUtf8(refused, c);
        return refused;
    }
    return {};
}

}  // namespace

std::string AdminCommentary::StoredComment(std::string_view admin, std::string_view date, std::string_view text) {
    // The "&" divides title from text. The gallery splits at the first one, so a later "&" stays
    // in the text.
    return "Written by " + std::string(admin) + " on " + std::string(date) + "&" + std::string(text);
}

std::string AdminCommentary::Today() const {
    const plat::Time& time = GetTime();
    // Shifts UTC to local seconds before the date is taken. With an offset of 120 minutes, 7200
    // seconds are added, and 23:30 UTC already counts as the next day. FloorDiv rounds down for
    // negative times too.
    const int64_t local =
        plat::FloorDiv(time.UnixTimeUs(), 1'000'000) + static_cast<int64_t>(time.TimeZoneOffsetMinutes()) * 60;
    const plat::CivilDate date = plat::CivilDateFromSeconds(local);
    plat::CivilTime civil;
    civil.year = static_cast<int>(date.year);
    civil.month = static_cast<int>(date.month);
    civil.day = static_cast<int>(date.day);
    return plat::FormatShortDate(civil);
}

void AdminCommentary::UpdateCharacterCount() {
    const std::string& text = comment ? comment->GetText() : std::string();
    // Counts code points and not bytes, so "née" shows 3/500 although it takes four bytes. This
    // only displays the figure; nothing is cut here.
    SetText(characterCount, plat::FormatInt(static_cast<int64_t>(plat::ui::CodePointCount(text))) + "/500");
}

void AdminCommentary::SendComment() {
    const std::string text = comment ? comment->GetText() : std::string();
    // An empty text has no character to refuse, so it passes this check and gets its own message
    // below.
    if (const std::string refused = FirstRefused(text, allowedEnglishCharacters); !refused.empty()) {
        UIStuff::ShowNotification("<color=red>ERROR</color>: Comment contains illegal character: <color=yellow>" +
                                  plat::ui::EscapeMarkup(refused) + "</color>");
        UIStuff::HideLoading();
        return;
    }
    if (text.empty()) {
        UIStuff::ShowNotification("Enter a comment first!");
        UIStuff::HideLoading();
        return;
    }
    // Past the character check the text is pure ASCII, so its size in bytes is its number of
    // characters: "ok" is refused, "yes" goes on.
    if (text.size() <= 2) {
        UIStuff::ShowNotification("<color=red>ERROR</color>: Comment is too short! Must be greater than 2 characters.");
        UIStuff::HideLoading();
        return;
    }
    if (AccountInfo::Get().rank != "A") {
        UIStuff::ShowError("Catastrophic Error", "Unknown fatal error occured. Please restart the game.");
        return;
    }
    // One post at a time: a second press while the channel is working is dropped without a
    // message.
    if (channel.Busy()) return;
    StartRoutine(StartSendComment(text));
}

// The text is taken by value because the routine outlives the call that starts it; a reference
// would dangle after the first wait.
plat::Routine AdminCommentary::StartSendComment(std::string text) {
    BackendRequest request;
    request.endpoint = endpoints::AvatarCommentary;
    request.status = "Sending Comment...";
    request.keepStatusOnRetry = true;
    request.giveUpNotice = "<color=red>ERROR</color>: Failed to send comment after 10 tries!";
    request.unexpectedTitle = "Unknown Error";
    request.unexpectedMessage =
        "Failed to send the comment due to an unknown error! Please contact the developer at " + ContactAddress();
    const std::string adminId = AccountInfo::Get().id;
    const std::string admin = AccountInfo::Get().username;
    // Copied now, so the form still names the avatar the comment was written for if the gallery
    // sets another target during the wait.
    const std::string target = commentee, targetId = commenteeID, picture = avatarURL;
    request.buildForm = [this, adminId, admin, target, targetId, picture, text](plat::web::Form& form) {
        form.Add("admin_id", adminId);
        form.Add("commentee", target);
        form.Add("commentee_id", targetId);
        form.Add("avatar_url", picture);
        form.Add("commentary", StoredComment(admin, Today(), text));
        return true;
    };
    BackendReply reply = co_await channel.Run(std::move(request));
    // On any other outcome the panel stays open with the text still in it.
    if (reply.kind != ReplyKind::Success) co_return;
    UIStuff::ShowNotification("Success! Check the Discord Server for confirmation.");
    // Shows the new comment at once, without loading the page again. Title and text are set apart
    // here, as the gallery would split them at the "&".
    if (AvatarShowcase* gallery = FindObjectOfType<AvatarShowcase>(true)) {
        SetText(gallery->commentaryTitleShowcase, plat::ui::EscapeMarkup("Written by " + admin + " on " + Today()));
        SetText(gallery->commentaryShowcase, plat::ui::EscapeMarkup(text));
    }
    gameObject->SetActive(false);
}

}  // namespace game
