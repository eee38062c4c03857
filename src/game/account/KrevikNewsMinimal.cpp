/*
 * Downloads one text file and spreads its "|" separated fields over the news panel. Starting the
 * component or calling Reload runs DownloadNews, which tries until it gets a reply, is told to
 * stop or runs out of tries; then ShowNews or ShowGivenUp writes the result. The link is kept in
 * newsLink until the player asks to open it.
 */
#include "game/account/KrevikNewsMinimal.h"

#include "game/account/BackendSettings.h"
#include "game/account/ReplyText.h"
#include "game/core/AccountInfo.h"
#include "game/core/MenuHub.h"
#include "game/core/UIStuff.h"
#include "platform/ui/RichText.h"

namespace game {

namespace {
// One send per attempt: the panel counts its own retries, and a failed
// download gives up silently.
constexpr Endpoint kNewsDownload{"", false, RetryClass::None, NotFoundPanel::None, false, false};
}  // namespace

// Switches the caption's parent object, so that whatever else sits in the row goes with it.
void KrevikNewsMinimal::ShowLinkRow(bool on) {
    if (plat::ui::Text* caption = newsLinkTitle.Get())
        if (plat::Transform* row = caption->GetTransform().Parent()) row->gameObject->SetActive(on);
}

void KrevikNewsMinimal::Reload() {
    SetText(title, "Loading News Title...");
    SetText(newsText, "Loading News, Please wait...");
    SetText(newsLinkTitle, "Loading News Link...");
    StartRoutine(DownloadNews());
}

void KrevikNewsMinimal::AskIfOpenTheNewsLink() {
    // The hub offers only http(s) links, and opens them without a shell.
    if (MenuHub* hub = UIStuff::Hub()) hub->AskIfOpenThisLink(newsLink);
}

void KrevikNewsMinimal::ShowNews(const std::string& file) {
    newsString.clear();
    for (std::string_view field : SplitKeep(file, '|')) newsString.emplace_back(field);
    // The file is the maker's, but it is shown as plain text all the same.
    if (newsString.size() == 1) {
        // A file without any "|" gives one field, for example "none": the panel then gives its
        // place to settingsNewPos and hides itself.
        SetActive(settingsNewPos, true);
        gameObject->SetActive(false);
        return;
    }
    SetText(title, plat::ui::EscapeMarkup(newsString[0]));
    SetText(newsText, plat::ui::EscapeMarkup(newsString[1]));
    // Two fields, or a caption without a link: no link row.
    if (newsString.size() < 4) {
        ShowLinkRow(false);
        return;
    }
    // Needs four fields, as in "Title|Text|Caption|Link"; any further ones are ignored. The link
    // is stored unescaped because it is opened, not drawn as text.
    ShowLinkRow(true);
    SetText(newsLinkTitle, plat::ui::EscapeMarkup(newsString[2]));
    newsLink = newsString[3];
}

void KrevikNewsMinimal::ShowGivenUp() {
    const BackendSettings& settings = BackendSettings::Get();
    const std::string devlog = settings.values ? settings.values->devlogName : std::string();
    SetText(title, "Failed to Load the News After 10 Tries!");
    SetText(newsText,
            "Please check your internet connection or give this game access to the internet. If the problem remains, "
            "read the game's devlog at " +
                plat::ui::EscapeMarkup(devlog) + "!");
    SetText(newsLinkTitle, plat::ui::EscapeMarkup(devlog));
}

plat::Routine KrevikNewsMinimal::DownloadNews() {
    if (AccountInfo::Get().offlineMode) {
        ShowLinkRow(false);
        co_return;
    }
    // The scene's link wins over the deployment's; with neither there is nothing to fetch, and
    // only the link row changes.
    std::string link = KrevikNewsLink;
    if (link.empty() && BackendSettings::Get().values) link = BackendSettings::Get().values->newsLink;
    if (link.empty()) {
        ShowLinkRow(false);
        co_return;
    }
    while (true) {
        BackendRequest request;
        request.endpoint = kNewsDownload;
        request.link = link;
        request.silent = true;
        request.success = SuccessRule::Any;
        const BackendReply reply = co_await channel.Run(request);
        // These outcomes are not failed downloads: the routine ends without counting a try or
        // writing to the panel.
        if (reply.kind == ReplyKind::Ignored || reply.kind == ReplyKind::Aborted || reply.kind == ReplyKind::NotSent)
            co_return;
        if (reply.kind == ReplyKind::Success) {
            ShowNews(reply.text);
            co_return;
        }
        // The count lives in the component, so it carries over into a later Reload: once the tries
        // are used up, each Reload gets a single attempt before giving up again.
        if (retries > kMaximumRetries) break;
        retries += 1;
    }
    ShowGivenUp();
}

}  // namespace game
