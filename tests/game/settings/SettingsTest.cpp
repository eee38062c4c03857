// The settings panel of the menu as a player uses it: opened from the menu's
// Settings button, its sliders, toggles, fields and lists store the player
// preferences and apply them at once; the stored values come back when the
// menu starts again, without being written over.
#include "game/interface/MenuFixture.h"
#include "game/core/InputManager.h"
#include "game/interface/Settings.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Application.h"
#include "platform/core/Files.h"
#include "platform/core/Prefs.h"
#include "platform/ui/Localization.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <set>

namespace {

using menutest::MenuTest;
using menutest::Peer;

constexpr const char* kPanel = "MainMenu/Settings/Panel/Window/";

class SettingsTest : public MenuTest {
protected:
    Peer& OpenSettings(const std::string& user = "Sam") {
        Peer& p = AddPeer(user);
        EXPECT_TRUE(RunUntil(p, [&] { return Panel(p) && Panel(p)->initialized; }));
        EXPECT_TRUE(Click(p, "MainMenu/Settings/Open"));
        EXPECT_TRUE(p.ui->Visible("MainMenu/Settings/Panel/Window/Title"));
        return p;
    }
    static game::Settings* Panel(Peer& p) { return p.world->FindObjectOfType<game::Settings>(true); }
    static std::string Path(const std::string& rest) { return kPanel + rest; }
    plat::Prefs& Prefs(Peer& p) { return p.world->GetPrefs(); }
    // Reloads the menu the way the reset does, and waits for its panel.
    void ReloadMenu(Peer& p) {
        p.world->MakeCurrent();
        p.world->Scenes().LoadScene("Menu");
        Frames(2);
        ASSERT_TRUE(RunUntil(p, [&] { return Panel(p) && Panel(p)->initialized && testing_support::MenuOpen(*p.world); }));
    }
    // The text a locale's shipped table holds for a key.
    static std::string TableText(const std::string& code, const std::string& key) {
        std::ifstream in(std::string(CONTENT_DIR) + "/Localization/" + code + ".json");
        const nlohmann::json table = nlohmann::json::parse(in, nullptr, /*allow_exceptions=*/false);
        return table.is_object() ? table.value(key, std::string()) : std::string();
    }
    bool LoadingShown() {
        const plat::GameObject* loading = game::UIStuff::Get().loadingPanel.Get();
        return loading && loading->ActiveInHierarchy();
    }
};

// The settings button opens the panel, not the "Coming Soon" error.
TEST_F(SettingsTest, TheMenusSettingsButtonOpensThePanel) {
    Peer& p = OpenSettings();
    EXPECT_FALSE(testing_support::ErrorShown());
    EXPECT_FALSE(LoadingShown()) << "the start's language change left the loading panel up";
    ASSERT_TRUE(Click(p, Path("Close")));
    EXPECT_FALSE(p.ui->Visible("MainMenu/Settings/Panel/Window/Title"));
}

// Every control stores its preference and applies it at once.
TEST_F(SettingsTest, ControlsStoreTheirPreferenceAndApplyIt) {
    Peer& p = OpenSettings();
    ASSERT_TRUE(p.ui->Set(Path("MasterVolume/Bar"), 0.25));
    EXPECT_FLOAT_EQ(Prefs(p).GetFloat("MasterVolume"), 0.25f);
    EXPECT_FLOAT_EQ(p.world->State<plat::AudioLog>().masterVolume, 0.25f);

    ASSERT_TRUE(p.ui->Set(Path("ViewSensitivity/Bar"), 0.8));
    EXPECT_FLOAT_EQ(game::InputManager::ViewSensitivity(*p.world), 0.8f);

    ASSERT_TRUE(p.ui->Set(Path("Fullscreen"), true));
    EXPECT_EQ(Prefs(p).GetInt("Fullscreen"), 1);
    EXPECT_TRUE(p.world->App().fullScreen);

    ASSERT_TRUE(p.ui->Set(Path("ImageEffects"), false));
    EXPECT_EQ(Prefs(p).GetInt("ImageEffects"), 0);

    ASSERT_TRUE(p.ui->Set(Path("Resolution"), 4));
    EXPECT_EQ(p.world->App().screenWidth, 1280);
    EXPECT_EQ(p.world->App().screenHeight, 720);
}

// The custom keys can be turned on and off again: the defaults store 0.
TEST_F(SettingsTest, TheDefaultKeysToggleSwitchesCustomKeysBothWays) {
    Peer& p = OpenSettings();
    game::InputManager* input = game::CommonVars::Get().inputManager.Get();
    ASSERT_TRUE(input);
    ASSERT_TRUE(p.ui->Set(Path("DefaultInput"), false));
    EXPECT_EQ(Prefs(p).GetInt("CustomInput", -1), 1);
    EXPECT_TRUE(input->overrideDefaultInput);
    EXPECT_FALSE(p.ui->Visible(Path("Keys/CustomInputLock")));

    ASSERT_TRUE(p.ui->Set(Path("DefaultInput"), true));
    EXPECT_EQ(Prefs(p).GetInt("CustomInput", -1), 0);
    EXPECT_FALSE(input->overrideDefaultInput);
    EXPECT_TRUE(p.ui->Visible(Path("Keys/CustomInputLock")));
}

// The frame-rate field: 10 is the least it takes; less empties the field.
TEST_F(SettingsTest, TheFrameRateFieldTakesTenOrMore) {
    struct Case {
        const char* typed;
        int storedFps;  // -1: nothing stored
        const char* placeholder;
    };
    Peer& p = OpenSettings();
    const std::string placeholder = p.ui->Text(Path("CustomFPS/Placeholder"));
    for (const Case& c : {Case{"abc", -1, "Enter FPS here"}, Case{"9", -1, "Must be higher than 10!"}, Case{"10", 10, nullptr},
                          Case{"144", 144, nullptr}}) {
        SCOPED_TRACE(c.typed);
        Prefs(p).DeleteKey("FPS");
        ASSERT_TRUE(p.ui->SetText(Path("CustomFPS"), ""));
        ASSERT_TRUE(p.ui->Type(Path("CustomFPS"), c.typed));
        ASSERT_TRUE(p.ui->PressEnter(Path("CustomFPS")));
        EXPECT_EQ(Prefs(p).GetInt("FPS", -1), c.storedFps);
        if (c.storedFps > 0) {
            EXPECT_EQ(p.world->App().targetFrameRate, c.storedFps);
        }
        if (c.placeholder) {
            EXPECT_EQ(p.ui->Text(Path("CustomFPS")), "");
            EXPECT_EQ(p.ui->Text(Path("CustomFPS/Placeholder")), c.placeholder);
        }
    }
}

// A region asks first; Yes stores it and rebuilds the session settings.
TEST_F(SettingsTest, ARegionIsStoredAndUsedAfterYes) {
    Peer& p = OpenSettings();
    EXPECT_EQ(Prefs(p).GetString("PreferedRegion"), "eu");
    ASSERT_TRUE(p.ui->Set(Path("Region"), 3));
    ASSERT_TRUE(p.ui->Visible("Interface/YesNoPanel"));
    EXPECT_EQ(Prefs(p).GetString("PreferedRegion"), "eu") << "stored before the player said yes";
    ASSERT_TRUE(Click(p, "Interface/YesNoPanel/Window/Yes"));
    EXPECT_EQ(Prefs(p).GetString("PreferedRegion"), "asia");
    EXPECT_EQ(game::CommonVars::Get().preferedRegion, "asia");
    EXPECT_EQ(game::CommonVars::Get().appSettings.fixedRegion, "asia");
}

// The language buttons switch the string table at run time and store the
// locale's index; the loading panel comes down when it is done.
TEST_F(SettingsTest, TheLanguageButtonsSwitchTheLocale) {
    Peer& p = OpenSettings();
    plat::ui::Localization& localization = p.world->State<plat::ui::Localization>();
    ASSERT_TRUE(Click(p, Path("Languages/Persian")));
    EXPECT_TRUE(LoadingShown());
    ASSERT_TRUE(RunUntil(p, [&] { return localization.IsInitialised() && !LoadingShown(); }));
    EXPECT_EQ(localization.SelectedIndex(), 9);
    EXPECT_EQ(Prefs(p).GetInt("Language"), 9);
    EXPECT_FLOAT_EQ(p.world->State<plat::AudioLog>().masterVolume, 1.0f) << "the volume stays muted";
}

// Each language button puts its own translation on what the player reads:
// the reset prompt's title comes from the chosen locale's table.
TEST_F(SettingsTest, EachLanguageButtonShowsItsOwnTranslation) {
    Peer& p = OpenSettings();
    plat::ui::Localization& localization = p.world->State<plat::ui::Localization>();
    const struct {
        const char* button;
        const char* code;
    } cases[] = {{"Persian", "fa"}, {"Russian", "ru"}, {"Thai", "th"}, {"Japanese", "ja"}, {"English", "en"}};
    std::set<std::string> titles;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        ASSERT_TRUE(Click(p, Path(std::string("Languages/") + c.button)));
        ASSERT_TRUE(RunUntil(p, [&] { return localization.IsInitialised() && !LoadingShown(); }));
        ASSERT_TRUE(Click(p, Path("ResetAll")));
        const std::string title = p.ui->Text("Interface/YesNoPanel/Window/Title");
        EXPECT_EQ(title, TableText(c.code, "promptResetAllSettingsTitle"));
        titles.insert(title);
        ASSERT_TRUE(Click(p, "Interface/YesNoPanel/Window/No"));
    }
    EXPECT_EQ(titles.size(), std::size(cases));
}

// What is stored comes back when the menu starts: the controls show it, it
// is applied, and nothing is written over; an unknown language becomes the
// default, and an administrator's kick is told once.
TEST_F(SettingsTest, StoredValuesComeBackOnTheNextStart) {
    Peer& p = OpenSettings();
    Prefs(p).SetFloat("MasterVolume", 0.3f);
    Prefs(p).SetFloat("ViewSensitivity", 0.9f);
    Prefs(p).SetInt("CustomInput", 1);
    Prefs(p).SetInt("Language", 5);
    Prefs(p).SetInt("KickedByAdmin", 1);
    Prefs(p).SetString("PreferedRegion", "jp");
    ReloadMenu(p);
    EXPECT_FLOAT_EQ(Prefs(p).GetFloat("ViewSensitivity"), 0.9f);
    EXPECT_FLOAT_EQ(Prefs(p).GetFloat("MasterVolume"), 0.3f);
    EXPECT_EQ(Prefs(p).GetInt("Language"), 2);
    EXPECT_EQ(game::CommonVars::Get().preferedRegion, "jp");
    ASSERT_TRUE(RunUntil(p, [&] { return !LoadingShown(); }));
    EXPECT_FLOAT_EQ(p.world->State<plat::AudioLog>().masterVolume, 0.3f);
    EXPECT_FLOAT_EQ(Panel(p)->masterVolume->Value(), 0.3f);
    EXPECT_FALSE(p.ui->Visible(Path("Keys/CustomInputLock")));
    EXPECT_TRUE(game::CommonVars::Get().inputManager->overrideDefaultInput);

    EXPECT_EQ(p.ui->Text("Interface/ErrorPanel/Window/Title"), game::LangStrings::Get().kickedByAdminTitle);
    EXPECT_EQ(Prefs(p).GetInt("KickedByAdmin"), 0);
    testing_support::CloseError();
    ReloadMenu(p);
    EXPECT_FALSE(testing_support::ErrorShown()) << "the kick was told twice";
}

// Reset deletes every preference and reloads the menu, which starts from
// absent keys.
TEST_F(SettingsTest, ResetAllDeletesEveryPreference) {
    Peer& p = OpenSettings();
    ASSERT_TRUE(p.ui->Set(Path("MasterVolume/Bar"), 0.2));
    ASSERT_TRUE(Click(p, Path("ResetAll")));
    ASSERT_TRUE(Click(p, "Interface/YesNoPanel/Window/Yes"));
    Frames(2);
    ASSERT_TRUE(RunUntil(p, [&] { return Panel(p) && Panel(p)->initialized && testing_support::MenuOpen(*p.world); }));
    EXPECT_FALSE(Prefs(p).HasKey("MasterVolume"));
    EXPECT_FLOAT_EQ(Prefs(p).GetFloat("ViewSensitivity"), 0.5f);
    EXPECT_EQ(Prefs(p).GetString("PreferedRegion"), "eu");
}

// The account removal mail goes to the launcher with the account's values
// encoded inside their parameters.
TEST_F(SettingsTest, TheAccountRemovalMailEncodesTheAccountsValues) {
    Peer& p = OpenSettings("Ann&Bob");
    game::AccountInfo::Get().id = "ID-12345678";
    ASSERT_TRUE(Click(p, Path("RemoveAccount")));
    ASSERT_TRUE(Click(p, "Interface/YesNoPanel/Window/Yes"));
    ASSERT_FALSE(p.world->App().OpenedUrls().empty());
    const std::string& link = p.world->App().OpenedUrls().back();
    EXPECT_TRUE(link.starts_with("mailto:")) << link;
    EXPECT_NE(link.find("Request%20for%20Ann%26Bob&body="), std::string::npos) << link;
    EXPECT_TRUE(link.ends_with("is%202345678")) << link;
}

// The avatar cache: deleting it reports success; a second try, with the
// folder gone, reports the failure.
TEST_F(SettingsTest, DeletingTheAvatarCacheReportsWhatHappened) {
    Peer& p = OpenSettings();
    const std::string folder = p.world->App().persistentDataPath + "/Avatars";
    ASSERT_TRUE(plat::files::CreateDirectories(folder + "/a").empty());
    ASSERT_TRUE(Click(p, Path("DeleteAvatarCache")));
    ASSERT_TRUE(Click(p, "Interface/YesNoPanel/Window/Yes"));
    EXPECT_FALSE(plat::files::Exists(folder));
    EXPECT_FALSE(testing_support::ErrorShown());
    EXPECT_FALSE(LoadingShown());

    ASSERT_TRUE(Click(p, Path("DeleteAvatarCache")));
    ASSERT_TRUE(Click(p, "Interface/YesNoPanel/Window/Yes"));
    EXPECT_EQ(p.ui->Text("Interface/ErrorPanel/Window/Title"), game::LangStrings::Get().notifAvatarCacheRemovalFailTitle);
    EXPECT_FALSE(LoadingShown());
}

}  // namespace

namespace {

// The idle screen: after the stored time without a key or mouse movement it
// shows, the next key hides it; a time of 0 (or less) keeps it off.
TEST_F(SettingsTest, TheIdleScreenFollowsTheStoredTime) {
    Peer& p = OpenSettings();
    const std::string idle = "MainMenu/Settings/Screensaver/Idle";
    ASSERT_TRUE(p.ui->SetText(Path("CustomScreensaver"), "30"));
    ASSERT_TRUE(p.ui->PressEnter(Path("CustomScreensaver")));
    EXPECT_EQ(Prefs(p).GetInt("ScreensaverTime"), 30);
    testing_support::StepSeconds(cluster, 29);
    EXPECT_FALSE(p.ui->Visible(idle));
    testing_support::StepSeconds(cluster, 1.5);
    EXPECT_TRUE(p.ui->Visible(idle));
    p.world->GetInput().QueueTap(plat::KeyCode::Space);
    Frames(2);
    EXPECT_FALSE(p.ui->Visible(idle));

    for (const char* off : {"0", "-5"}) {
        ASSERT_TRUE(p.ui->SetText(Path("CustomScreensaver"), off));
        ASSERT_TRUE(p.ui->PressEnter(Path("CustomScreensaver")));
        testing_support::StepSeconds(cluster, 40);
        EXPECT_FALSE(p.ui->Visible(idle)) << off;
    }
}

}  // namespace
