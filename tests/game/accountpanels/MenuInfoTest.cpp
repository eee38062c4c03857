// The menu's news panel, rules panel and version label, from the real menu
// scene; the news file comes from the local backend on loopback.
#include "game/account/KrevikNewsMinimal.h"
#include "game/account/RulesPanel.h"
#include "game/account/VersionText.h"
#include "game/interface/MenuFixture.h"
#include "platform/core/Application.h"

namespace {

using menutest::MenuTest;
using menutest::Peer;

constexpr const char* kNews = "MainMenu/MenuInfo/News/";

class MenuInfoTest : public MenuTest {
protected:
    game::KrevikNewsMinimal* News(Peer& p) { return p.world->FindObjectOfType<game::KrevikNewsMinimal>(true); }
    bool NewsArrived(Peer& p) {
        return RunUntil(p, [&] { return server->Count("/files/news.txt") > 0 && !News(p)->channel.Busy(); });
    }
    static std::string Path(const std::string& rest) { return kNews + rest; }
};

// The news file's fields: four show the link row, two hide it, and three (a
// caption without a link) hide it too; a file without "|" hides the panel.
TEST_F(MenuInfoTest, TheNewsFileFillsThePanel) {
    struct Case {
        const char* file;
        bool panel, linkRow;
        const char* title;
    };
    for (const Case& c : {Case{"Update|New levels are out.|Read more|https://news.example.invalid/1", true, true, "Update"},
                          Case{"Update|New levels are out.", true, false, "Update"},
                          Case{"Update|New levels are out.|Read more", true, false, "Update"},
                          Case{"No news", false, false, nullptr}}) {
        SCOPED_TRACE(c.file);
        server->SetFile("news.txt", c.file);
        Peer& p = AddPeer("Sam" + std::to_string(peers.size()));
        ASSERT_TRUE(NewsArrived(p));
        EXPECT_EQ(p.ui->Visible(Path("Title")), c.panel);
        EXPECT_EQ(p.ui->Visible(Path("LinkRow")), c.linkRow);
        if (c.title) {
            EXPECT_EQ(p.ui->PlainText(Path("Title")), c.title);
        }
        server->Clear();
    }
}

// The link row asks first, then hands the http(s) link to the system; a
// link of another scheme is never offered.
TEST_F(MenuInfoTest, TheNewsLinkOpensOnlyAfterYesAndOnlyForHttp) {
    server->SetFile("news.txt", "Update|Text|Read more|https://news.example.invalid/1");
    Peer& p = AddPeer("Sam");
    ASSERT_TRUE(NewsArrived(p));
    ASSERT_TRUE(Click(p, Path("LinkRow")));
    EXPECT_TRUE(p.world->App().OpenedUrls().empty());
    ASSERT_TRUE(Click(p, "Interface/YesNoPanel/Window/Yes"));
    ASSERT_EQ(p.world->App().OpenedUrls().size(), 1u);
    EXPECT_EQ(p.world->App().OpenedUrls().back(), "https://news.example.invalid/1");

    testing_support::StepSeconds(cluster, 1.5);  // the browser's loading note
    server->SetFile("news.txt", "Update|Text|Run me|file:///bin/sh");
    ASSERT_TRUE(Click(p, Path("Reload")));
    ASSERT_TRUE(RunUntil(p, [&] { return server->Count("/files/news.txt") == 2 && !News(p)->channel.Busy(); }));
    ASSERT_TRUE(Click(p, Path("LinkRow")));
    EXPECT_FALSE(p.ui->Visible("Interface/YesNoPanel"));
    EXPECT_EQ(p.world->App().OpenedUrls().size(), 1u);
}

// Offline nothing is fetched and the link row is hidden; a download that
// keeps failing gives up after eleven retries with the fallback texts.
TEST_F(MenuInfoTest, OfflineAndFailedNewsDownloads) {
    Peer& offline = AddPeer("Off", true);
    Frames(10);
    EXPECT_EQ(server->Count("/files/news.txt"), 0u);
    EXPECT_FALSE(offline.ui->Visible(Path("LinkRow")));

    server->Script("/files/news.txt", backend::ScriptedReply::Status(500), 12);
    game::AccountInfo::Get().offlineMode = false;
    offline.world->MakeCurrent();
    News(offline)->Reload();
    ASSERT_TRUE(RunUntil(offline, [&] { return server->Count("/files/news.txt") == 12 && !News(offline)->channel.Busy(); }));
    EXPECT_EQ(offline.ui->PlainText(Path("Title")), "Failed to Load the News After 10 Tries!");
    EXPECT_EQ(offline.ui->PlainText(Path("LinkRow")), "Test Devlog");
    EXPECT_FALSE(testing_support::ErrorShown());
}

// The rules: the accept button counts down from 10 and unlocks at the end;
// then the rules count as read.
TEST_F(MenuInfoTest, TheRulesUnlockAfterTenSeconds) {
    Peer& p = AddPeer("Sam");
    game::AccountInfo::Get().read_rules = false;
    ASSERT_TRUE(Click(p, "MainMenu/MenuInfo/Rules"));
    Frames(1);
    const std::string accept = "MainMenu/MenuInfo/RulesPanel/Window/Accept";
    EXPECT_EQ(p.ui->Text(accept), "^ Please read 10");
    EXPECT_FALSE(p.ui->Interactable(accept));
    testing_support::StepSeconds(cluster, 5);
    EXPECT_EQ(p.ui->Text(accept), "^ Please read 5");
    EXPECT_FALSE(game::AccountInfo::Get().read_rules);
    testing_support::StepSeconds(cluster, 5.5);
    EXPECT_EQ(p.ui->Text(accept), "I Agree");
    EXPECT_TRUE(p.ui->Interactable(accept));
    EXPECT_TRUE(game::AccountInfo::Get().read_rules);
    ASSERT_TRUE(Click(p, accept));
    EXPECT_FALSE(p.ui->Visible(accept));

    // Each opening counts again; a frame that jumps the count well past zero
    // still unlocks.
    ASSERT_TRUE(Click(p, "MainMenu/MenuInfo/Rules"));
    Frames(1);
    EXPECT_FALSE(p.ui->Interactable(accept));
    p.world->FindObjectOfType<game::RulesPanel>(true)->timer = -1.5f;
    Frames(1);
    EXPECT_EQ(p.ui->Text(accept), "I Agree");
    EXPECT_TRUE(p.ui->Interactable(accept));
}

// The version label: the product in quotation marks, the version, the
// platform and the maker's year.
TEST_F(MenuInfoTest, TheVersionLabelNamesProductVersionPlatformAndYear) {
    plat::DeviceInfo windows;
    windows.platform = "WindowsPlayer";
    EXPECT_EQ(game::VersionText::Label("Vayle", "1.2.3", windows, 2024, ""),
              "\"Vayle\" - v1.2.3 - Windows Build - Tolvane 2024");
    Peer& p = AddPeer("Sam");
    EXPECT_EQ(p.ui->Text("MainMenu/MenuInfo/Version"),
              game::VersionText::Label("Vayle", p.world->App().device.version, p.world->App().device, 2024, ""));
    EXPECT_NE(p.ui->Text("MainMenu/MenuInfo/Version").find("Linux Build "), std::string::npos);
}

}  // namespace
