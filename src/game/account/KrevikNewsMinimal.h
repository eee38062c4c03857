#pragma once
// The news panel of the menu: downloads the news file (title, text, link
// caption and link, separated by "|") and shows it; the link row asks before
// it opens the link. Offline it fetches nothing.
#include <string>
#include <vector>

#include "game/account/BackendRequest.h"
#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/Routine.h"
#include "platform/ui/Text.h"

namespace game {

class KrevikNewsMinimal : public plat::Component {
public:
    // ---- scene values ----
    std::string KrevikNewsLink;  // empty: the deployment's news link
    plat::Ref<plat::ui::Text> title, newsText, newsLinkTitle;
    plat::Ref<plat::GameObject> settingsNewPos;

    // ---- state ----
    std::vector<std::string> newsString;
    std::string newsLink;
    int32_t retries = 0;  // never reset
    BackendChannel channel;

    static constexpr int32_t kMaximumRetries = 10;

    void Reload();
    void AskIfOpenTheNewsLink();

    void OnStart() override { StartRoutine(DownloadNews()); }

    static void Describe(auto& t) {
        using N = KrevikNewsMinimal;
        t.Field("KrevikNewsLink", &N::KrevikNewsLink).Field("title", &N::title);
        t.Field("newsText", &N::newsText).Field("newsLinkTitle", &N::newsLinkTitle);
        t.Field("settingsNewPos", &N::settingsNewPos);
        t.Method("Reload", &N::Reload).Method("AskIfOpenTheNewsLink", &N::AskIfOpenTheNewsLink);
    }

private:
    void ShowLinkRow(bool on);
    void ShowNews(const std::string& file);
    void ShowGivenUp();
    plat::Routine DownloadNews();
};

}  // namespace game
