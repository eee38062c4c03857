#pragma once
// A game peer that opens the real start-up scene against a local backend on
// loopback, with its data folder in a temporary folder of the test's own (the
// saved login file lies beside the data folder). Tests press the scene's
// buttons and type into its fields through the UI driver, step frames while
// the web client delivers the replies, and read what the player saw: every
// loading status, toast and error panel in the order they appeared.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "apps/backend/BackendFixture.h"
#include "apps/backend/LocalBackend.h"
#include "apps/backend/TestDeployment.h"
#include "game/account/BackendIdentity.h"
#include "game/account/BackendSettings.h"
#include "game/account/SaveAndLoad.h"
#include "game/account/TolvaneStartup.h"
#include "game/core/AccountInfo.h"
#include "game/core/CommonVars.h"
#include "game/core/LangStrings.h"
#include "game/core/UIStuff.h"
#include "platform/core/Files.h"
#include "platform/core/World.h"
#include "platform/ui/Driver.h"
#include "support/GameUi.h"
#include "support/GameWorld.h"

namespace testing_support {

inline std::string MakeTestFolder() {
    std::string pattern = "/tmp/startup-test-XXXXXX";
    return ::mkdtemp(pattern.data()) ? pattern : std::string();
}

// A peer whose data folder sits in a folder of the test's own.
class StartupPeer {
public:
    explicit StartupPeer(uint64_t seed = 1, const std::string& deviceId = kTestDevice) {
        root = MakeTestFolder();
        plat::WorldOptions options;
        options.dataDir = root + "/data";
        world = MakeGameWorld(seed, options);
        auto& device = world->App().device;
        device.uniqueIdentifier = deviceId;
        device.model = "TestModel";
        device.operatingSystem = "TestOS 1.0";
        device.version = "1.2.0";
        device.isDebugBuild = false;
        device.isEditor = false;
    }
    ~StartupPeer() {
        world.reset();
        if (!root.empty()) plat::files::RemoveRecursive(root);
    }
    std::string SavedFilePath() const { return game::SaveAndLoad::PathFor(world->App().persistentDataPath); }

    std::string root;
    std::unique_ptr<plat::World> world;
};

class StartupTest : public ::testing::Test {
protected:
    static constexpr const char* kScreens = "StartupScreens";

    void SetUp() override {
        backend::LocalBackendOptions options;
        options.clock = [this] { return now.load(); };
        std::string error;
        server = testing_support::StartLocalBackend(&error, options);
        ASSERT_TRUE(server) << error;
        peer = std::make_unique<StartupPeer>();
        world = peer->world.get();
        ASSERT_TRUE(game::BackendSettings::Get().Use(TestDeployment(server->Port()), kTestCosts))
            << game::BackendSettings::Get().loadError;
        server->SetFile("version.txt", "1.2\n");
        world->GetPrefs().SetInt("Language", 2);  // a returning player: no language prompt over the menu
        ui = std::make_unique<plat::ui::Driver>(*world);
    }
    void TearDown() override {
        StopLocalBackend(server);
        ui.reset();
        peer.reset();
    }

    // Opens the start-up scene and steps until its start checks are over.
    void Open() {
        statuses.clear();
        toasts.clear();
        panels.clear();
        lastToast.clear();
        lastPanel.clear();
        loadingWasShown = toastWasPlaying = false;
        lastToastTime = 0;
        ASSERT_TRUE(world->LoadSceneNow("Startup"));
        world->Step(1);
        Sample();
        ASSERT_TRUE(Settle()) << "the start checks did not end";
    }

    game::TolvaneStartup* Startup() const { return world->FindObjectOfType<game::TolvaneStartup>(true); }
    std::string Screen() const { return Startup() ? Startup()->CurrentScreen() : std::string(); }
    std::string Path(const std::string& inScreens) const { return std::string(kScreens) + "/" + inScreens; }

    // Steps frames, noting what the player sees, until `done` holds.
    bool WaitUntil(const std::function<bool()>& done, double maxGameSeconds = 120) {
        return StepUntil(*world, [&] {
            Sample();
            return done();
        }, maxGameSeconds);
    }
    // Waits until the component's action is over and its reply handled, and
    // one frame more, in which the buttons come back on.
    bool Settle() {
        if (!WaitUntil([&] { return !Startup()->Busy(); })) return false;
        world->Step(1);
        Sample();
        return true;
    }

    // A player's click; false when something covers the element.
    bool Press(const std::string& inScreens) {
        bool hit = ui->Click(Path(inScreens));
        Sample();
        return hit;
    }
    bool TypeInto(const std::string& inScreens, const std::string& text) {
        bool ok = ui->SetText(Path(inScreens), "") && ui->Type(Path(inScreens), text);
        Sample();
        return ok;
    }
    void CloseErrorPanel() {
        ASSERT_TRUE(ui->Click("Interface/ErrorPanel/Window/Close"));
        Sample();
    }

    // Records each loading status as it appears, and each new toast and
    // error panel.
    void Sample() {
        const game::UIStuff& stuff = game::UIStuff::Get();
        const plat::GameObject* loading = stuff.loadingPanel.Get();
        const bool loadingShown = loading && loading->ActiveSelf();
        const std::string status = stuff.loadingState.Get() ? stuff.loadingState.Get()->text : std::string();
        if (loadingShown && (!loadingWasShown || statuses.empty() || statuses.back() != status))
            statuses.push_back(status);
        loadingWasShown = loadingShown;
        // A toast is new when its text changed or its animation started over.
        const std::string toast = stuff.notificationText.Get() ? stuff.notificationText.Get()->text : std::string();
        const plat::Animation* animation = stuff.notification.Get();
        const bool playing = animation && animation->IsPlaying();
        const float time = animation ? animation->PlaybackTime() : 0;
        if (!toast.empty() && playing && (toast != lastToast || !toastWasPlaying || time < lastToastTime))
            toasts.push_back(toast);
        lastToast = toast;
        toastWasPlaying = playing;
        lastToastTime = time;
        const plat::GameObject* errorPanel = stuff.errorPanel.Get();
        std::string panel;
        if (errorPanel && errorPanel->ActiveSelf())
            panel = ErrorTitle() + " / " + (stuff.errorText.Get() ? stuff.errorText.Get()->text : std::string());
        if (!panel.empty() && panel != lastPanel) panels.push_back(panel);
        lastPanel = panel;
    }

    std::string ErrorTitle() const {
        const auto& t = game::UIStuff::Get().errorTitle;
        return t.Get() ? t.Get()->text : std::string();
    }
    bool LoadingShown() const {
        const plat::GameObject* p = game::UIStuff::Get().loadingPanel.Get();
        return p && p->ActiveSelf();
    }
    bool Active(const char* name) const {
        bool active = false;
        world->ForEachObject(
            [&](plat::GameObject& o) {
                if (o.Name() == name && o.Scene()) active = o.ActiveSelf();
                return true;
            },
            true);
        return active;
    }
    bool LoggedIn() const { return Active("NetworkRunner") && Active("NetManager"); }
    // The statuses up to the hand-over; what the session manager shows after
    // it is its own.
    std::vector<std::string> StatusesToHandOver() const {
        std::vector<std::string> out;
        for (const auto& s : statuses) {
            out.push_back(s);
            if (s == "Logged in successfully!") break;
        }
        return out;
    }
    const game::LangStrings& S() const { return game::LangStrings::Get(); }
    std::string Hash() const { return game::BackendIdentity::HashedDeviceId().value_or(""); }
    std::string PasswordHash(const std::string& password) const {
        return game::BackendIdentity::PasswordHash(password).value_or("");
    }

    // The saved login file as an earlier run would have left it.
    void WriteSavedFile(const std::string& record) {
        ASSERT_EQ(plat::files::WriteAllAtomic(peer->SavedFilePath(),
                                              "Earlier" + game::SaveAndLoad::Base64Encode(record)),
                  "");
    }
    std::vector<std::string> SavedFields() {
        auto line = plat::files::ReadFirstLine(peer->SavedFilePath());
        if (!line || line->size() < 7) return {};
        auto decoded = game::SaveAndLoad::Base64Decode(line->substr(7));
        if (!decoded) return {};
        std::vector<std::string> out;
        size_t start = 0;
        while (true) {
            size_t bar = decoded->find('|', start);
            out.push_back(decoded->substr(start, bar == std::string::npos ? std::string::npos : bar - start));
            if (bar == std::string::npos) break;
            start = bar + 1;
        }
        return out;
    }

    // An account the backend knows, with the password hashed as the client sends it.
    backend::Account Seed(const std::string& name, const std::string& password,
                          const std::vector<std::string>& devices = {}, const std::string& equipped = "") {
        backend::Account a;
        a.id = "ID-" + name;
        a.username = name;
        a.password = PasswordHash(password);
        a.email = name + "@example.invalid";
        a.chips = 250;
        a.rank = "12345";
        a.nextLevel = "Scenes/Levels/Level 1";
        a.emotes = "wave,dance&wave";
        a.equipped = equipped;
        EXPECT_TRUE(server->Seed(a, devices));
        return a;
    }

    std::atomic<int64_t> now{1'767'225'600};
    std::unique_ptr<backend::LocalBackend> server;
    std::unique_ptr<StartupPeer> peer;
    plat::World* world = nullptr;
    std::unique_ptr<plat::ui::Driver> ui;

    std::vector<std::string> statuses, toasts, panels;
    std::string lastToast, lastPanel;
    bool loadingWasShown = false, toastWasPlaying = false;
    float lastToastTime = 0;
};

}  // namespace testing_support
