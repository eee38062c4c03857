// The store build's downloadable levels: the shipped start-up scene with its
// downloader switched to the store build, a content package of "Entity Test"
// in a directory or on a content server on loopback, and the level gate of
// the session manager.
#include <gtest/gtest.h>

#include <httplib.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include <nlohmann/json.hpp>

#include "game/account/AccountFixture.h"
#include "game/core/CommonVars.h"
#include "game/core/NetCallbacks.h"
#include "game/core/NetManager.h"
#include "game/core/PadBackgroundDownloader.h"
#include "platform/web/ContentDownloads.h"

namespace {

using namespace game;
namespace fs = std::filesystem;
namespace net = plat::net;
namespace web = plat::web;

// The level's number for the session manager. It has to mean the same level as kScenePath, since
// the tests ask for one and look at the other.
constexpr int kEntityTest = 16;
constexpr const char* kScenePath = "Scenes/Levels/Entity Test.scene";

// Binary mode keeps the bytes unchanged, which sizes and hashes depend on. A file that cannot be
// opened gives an empty string.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}
// Makes missing folders and replaces an existing file. The temporary stream closes at the end of
// the statement, so the bytes are written out before the caller goes on.
void WriteFile(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// A source names either a directory or a base URL; each helper sets one and leaves the other at
// its default.
web::ContentSource Dir(std::string directory) {
    web::ContentSource source;
    source.directory = std::move(directory);
    return source;
}
web::ContentSource Url(std::string baseUrl) {
    web::ContentSource source;
    source.baseUrl = std::move(baseUrl);
    return source;
}

// A package "pad_midgame_preload" holding the shipped "Entity Test" scene
// with one marker object added, so a load shows which copy was used.
struct Package {
    fs::path dir;
    std::string scene;
    explicit Package(const std::string& name) : dir(fs::temp_directory_path() / ("vayle-pkg-" + name)) {
        // Clears what an earlier run with the same name may have left, so the folder holds just
        // the files written here.
        fs::remove_all(dir);
        plat::Json json = plat::Json::parse(ReadFile(fs::path(CONTENT_DIR) / kScenePath));
        json["objects"].push_back({{"id", 900001}, {"name", "From The Package"}});
        // Size and hash are taken from this dumped text, not from the shipped file, because
        // dumping JSON again may lay it out differently.
        scene = json.dump();
        WriteFile(dir / kScenePath, scene);
        WriteManifest(web::Sha256Hex(scene));
    }
    ~Package() { fs::remove_all(dir); }
    // The size stays true whatever hash is passed in, so a test that gives another hash tests the
    // hash alone.
    void WriteManifest(const std::string& sha) const {
        plat::Json files = plat::Json::array();
        files.push_back({{"path", kScenePath}, {"bytes", scene.size()}, {"sha256", sha}});
        WriteFile(dir / "pad_midgame_preload.json", plat::Json{{"files", files}}.dump());
    }
    // Swaps one byte in the middle and keeps the length, so a size check cannot notice it and the
    // checksum must. The manifest and the text in `scene` stay as they were, which lets a test
    // restore the file later.
    void Corrupt() const {
        std::string bad = scene;
        bad[bad.size() / 2] = bad[bad.size() / 2] == ' ' ? '\t' : ' ';
        WriteFile(dir / kScenePath, bad);
    }
};

// Runs the downloader inside the real start-up scene. A test calls Boot with a content source or a
// service of its own, steps the world, and reads state, texts and bar from the downloader.
class DownloadableLevelsTest : public ::testing::Test {
protected:
    // The real start-up scene; its downloader is the store build's when
    // `store`, and downloads from `source`.
    void Boot(bool store, web::ContentSource source) {
        // Small reads, so the byte progress shows over a few frames.
        source.bytesPerFrame = 8 * 1024;
        Boot(store, [source](plat::World& w) { return std::make_shared<web::PackageDownloads>(w, source); });
    }
    // The order matters: settings, the changed template and the download service must all be in
    // place before "Startup" loads, because the scene builds its downloader from them and begins
    // soon after.
    void Boot(bool store, const std::function<std::shared_ptr<web::ContentDownloadService>(plat::World&)>& service) {
        std::string error;
        server = testing_support::StartLocalBackend(&error);
        ASSERT_TRUE(server) << error;
        world = testing_support::MakeGameWorld();
        ASSERT_TRUE(BackendSettings::Get().Use(testing_support::TestDeployment(server->Port()),
                                               testing_support::kTestCosts));
        // Works on a copy of the template and puts it back under the same path, so the scene picks
        // up the changed flag. The indexes are tied to the template's layout: if its objects or
        // components are reordered, they must follow.
        plat::Json pad = *world->GetAssets().LoadJson("Templates/UI/PadCanvas.json");
        pad["objects"][0]["components"][4]["fields"]["playStoreVersion"] = store;
        world->GetAssets().PutJson("Templates/UI/PadCanvas.json", pad);
        world->State<web::ContentEnvironment>().service = service(*world);
        ASSERT_TRUE(world->LoadSceneNow("Startup"));
        world->Step(2);  // the download begins one frame after start
        AccountInfo& account = AccountInfo::Get();
        // Fills in the account by hand, since these tests skip the login that would otherwise do
        // it.
        account.id = "acc-7";
        account.authValues.Add("username", "tester");
        account.authValues.Add("password", "acc-7");
        account.authValues.Add("game_name", "Vayle");
        account.authValues.Add("token", "t");
    }
    // The world goes before the backend it talks to. Tests that boot several times call this at
    // the end of each round and GoogleTest calls it once more, so it has to bear a second run.
    void TearDown() override {
        world.reset();
        if (server) testing_support::StopLocalBackend(server);
    }
    PadBackgroundDownloader* Pad() const { return PadBackgroundDownloader::Instance(); }
    // The two other components are added before NetManager so they are there when it starts, and
    // the step gives it a frame to do so.
    plat::Ref<NetManager> StartNetManager() {
        auto* holder = world->CreateGameObject("Managers");
        holder->SetTag("NetManager");
        holder->AddComponent<net::NetworkSceneManager>();
        holder->AddComponent<NetCallbacks>();
        plat::Ref<NetManager> m(holder->AddComponent<NetManager>());
        world->Step(1);
        return m;
    }
    std::string ErrorTitle() const { return testing_support::TextOf(UIStuff::Get().errorTitle); }
    // Settled means no longer busy, which covers failure as well as success, so callers check
    // State afterwards. False means 600 steps were not enough.
    bool WaitUntilSettled() {
        return testing_support::StepUntil(*world, [&] { return !Pad()->IsBusy(); }, 600);
    }

    // Members are destroyed in reverse order, so declaring the server first keeps it alive until
    // the world is gone.
    std::unique_ptr<backend::LocalBackend> server;
    std::unique_ptr<plat::World> world;
};

TEST_F(DownloadableLevelsTest, AStoreBuildRefusesTheLevelUntilThePackageIsInThenLoadsItsCopy) {
    Package package("store");
    Boot(true, Dir(package.dir.string()));
    ASSERT_NE(Pad(), nullptr);
    EXPECT_TRUE(CommonVars::Get().playStoreVersion);
    EXPECT_EQ(Pad()->State(), DownloadState::Downloading);  // begun one frame after start

    // Asked for while it downloads: refused with the wait error.
    plat::Ref<NetManager> m = StartNetManager();
    m->LoadLevel(kEntityTest, net::StartArgs{}, false, false);
    world->Step(1);
    EXPECT_EQ(ErrorTitle(), "DLC Not Loaded Yet!");
    EXPECT_NE(world->ActiveScene().name, "Entity Test");

    // Byte progress reaches the bar and the status line on the way.
    ASSERT_TRUE(testing_support::StepUntil(*world, [&] { return Pad()->Progress01() > 0; }, 60));
    // The wait stops at the first progress above zero. It is still below one because Boot limits a
    // frame to 8 KiB, less than the scene's size.
    EXPECT_LT(Pad()->Progress01(), 1.0f);
    EXPECT_EQ(Pad()->TotalBytes(), static_cast<int64_t>(package.scene.size()));
    EXPECT_NE(Pad()->CurrentStatusMessage().find("% ("), std::string::npos) << Pad()->CurrentStatusMessage();
    EXPECT_NEAR(Pad()->loadingBar->Value(), Pad()->Progress01(), 1e-6);

    ASSERT_TRUE(WaitUntilSettled());
    ASSERT_EQ(Pad()->State(), DownloadState::Ready) << Pad()->LastError();
    EXPECT_EQ(Pad()->DownloadedBytes(), Pad()->TotalBytes());
    EXPECT_EQ(Pad()->GetWaitMessage(), "");
    EXPECT_FALSE(Pad()->loadingBarRoot->ActiveSelf());  // the shipped canvas hides when done

    // The gate lets it through now, and the level that loads is the package's copy.
    UIStuff::Get().errorTitle->SetText("");
    // The title was cleared first, because the earlier refusal left its text there and would hide
    // whether the gate raised a new error.
    EXPECT_TRUE(m->CanProceedWithDlcLevel(kEntityTest));
    EXPECT_EQ(ErrorTitle(), "");
    ASSERT_TRUE(world->LoadSceneNow("Entity Test"));
    world->Step(1);
    // The shipped scene has the same path and name but lacks the marker, so finding it proves that
    // the package's copy was loaded.
    EXPECT_NE(world->Find("From The Package"), nullptr);
}

TEST_F(DownloadableLevelsTest, APackageThatFailsItsChecksumIsNeverUsed) {
    struct Case {
        const char* name;
        bool corruptFile;
        std::string manifestSha;  // empty: the true one
    };
    // Three ways to fail: bytes that no longer match a true hash, a well-formed hash of 64 digits
    // that belongs to other bytes, and a text that is no hash at all.
    for (const Case& c : {Case{"changed file", true, ""}, Case{"wrong hash", false, std::string(64, 'a')},
                          Case{"malformed hash", false, "zz"}}) {
        SCOPED_TRACE(c.name);
        Package package(std::string("bad-") + (c.corruptFile ? "file" : "hash"));
        if (c.corruptFile) package.Corrupt();
        if (!c.manifestSha.empty()) package.WriteManifest(c.manifestSha);
        Boot(true, Dir(package.dir.string()));
        ASSERT_TRUE(WaitUntilSettled());
        EXPECT_EQ(Pad()->State(), DownloadState::Failed);
        // Searching backwards from position 0 can match only at the start, so this asks whether
        // the error begins with the downloader's own failure text; details may follow.
        EXPECT_EQ(Pad()->LastError().rfind(Pad()->failedText, 0), 0u) << Pad()->LastError();
        EXPECT_EQ(Pad()->GetWaitMessage(), Pad()->LastError());
        EXPECT_TRUE(Pad()->loadingBarRoot->ActiveSelf());
        EXPECT_EQ(Pad()->DownloadedBytes(), 0);  // a refused package shows no progress
        EXPECT_FLOAT_EQ(Pad()->loadingBar->Value(), 0);
        EXPECT_EQ(testing_support::TextOf(Pad()->statusText), Pad()->LastError());
        EXPECT_TRUE(world->GetLog().Contains(plat::LogLevel::Error, "[PAD] DLC download failed!"));
        // Nothing of it reached the assets, and the level stays refused.
        const plat::Json* scene = world->GetAssets().LoadJson(kScenePath);
        // The path must still resolve to the shipped scene: a refused package neither replaces nor
        // removes it.
        ASSERT_NE(scene, nullptr);
        EXPECT_EQ(scene->dump().find("From The Package"), std::string::npos);
        plat::Ref<NetManager> m = StartNetManager();
        m->LoadLevel(kEntityTest, net::StartArgs{}, false, false);
        world->Step(1);
        EXPECT_EQ(ErrorTitle(), "DLC Not Loaded Yet!");
        // Ends the round's world and backend before the next Boot, and before the package's folder
        // is deleted at the end of the scope.
        TearDown();
    }
}

TEST_F(DownloadableLevelsTest, ARetryAfterTheFileIsMendedSucceeds) {
    Package package("retry");
    package.Corrupt();
    Boot(true, Dir(package.dir.string()));
    ASSERT_TRUE(WaitUntilSettled());
    ASSERT_EQ(Pad()->State(), DownloadState::Failed);
    // The manifest still holds the hash of the intact text, so writing that text back is enough
    // for the check to pass.
    WriteFile(package.dir / kScenePath, package.scene);
    Pad()->Retry();
    // Retry changes the state within the call, without a step in between.
    EXPECT_EQ(Pad()->State(), DownloadState::Downloading);
    ASSERT_TRUE(WaitUntilSettled());
    EXPECT_EQ(Pad()->State(), DownloadState::Ready) << Pad()->LastError();
    Pad()->BeginDownloadNow();  // Ready: starts nothing
    EXPECT_EQ(Pad()->State(), DownloadState::Ready);
}

TEST_F(DownloadableLevelsTest, OverHttpFromAContentServerOnLoopback) {
    Package package("http");
    httplib::Server content;
    ASSERT_TRUE(content.set_mount_point("/packages", package.dir.string()));
    // The port is bound before the thread starts, so its number is known when the URL is built,
    // and a free one is chosen to avoid clashes.
    const int port = content.bind_to_any_port("127.0.0.1");
    ASSERT_GT(port, 0);
    std::thread serving([&] { content.listen_after_bind(); });
    Boot(true, Url("http://127.0.0.1:" + std::to_string(port) + "/packages"));
    // The result is kept and asserted only after stop and join. An assertion that left the test
    // here would destroy a running std::thread, which ends the whole program.
    const bool settled = testing_support::StepUntil(*world, [&] { return !Pad()->IsBusy(); });
    content.stop();
    serving.join();
    ASSERT_TRUE(settled);
    EXPECT_EQ(Pad()->State(), DownloadState::Ready) << Pad()->LastError();
    EXPECT_NE(world->GetAssets().LoadJson(kScenePath)->dump().find("From The Package"), std::string::npos);
}

// The directory does not exist, so an attempt to download from it could not end well; the levels
// must count as available without one.
TEST_F(DownloadableLevelsTest, OutsideTheStoreBuildTheLevelsAreLocal) {
    Boot(false, Dir("/nonexistent"));
    EXPECT_FALSE(CommonVars::Get().playStoreVersion);
    EXPECT_FALSE(Pad()->loadingBarRoot->ActiveSelf());
    Pad()->BeginDownloadNow();
    EXPECT_EQ(Pad()->State(), DownloadState::DisabledForThisBuild);
    EXPECT_EQ(Pad()->CurrentStatusMessage(), "DLC levels are available locally.");
    // IsReady is true in the disabled state as well as after a download, so it must not be read as
    // "a package was loaded".
    EXPECT_TRUE(Pad()->IsReady());
    plat::Ref<NetManager> m = StartNetManager();
    EXPECT_TRUE(m->CanProceedWithDlcLevel(kEntityTest));
    EXPECT_NE(ErrorTitle(), "DLC Not Loaded Yet!");
}

// A download that reports what the test sets and never ends.
struct StuckDownload final : web::ContentDownload {
    // A fraction, not a percentage: 0.5 is half way.
    float percent = 0;
    bool valid = true;
    std::string none;
    bool IsDone() const override { return false; }
    bool IsValid() const override { return valid; }
    bool Succeeded() const override { return false; }
    float PercentComplete() const override { return percent; }
    web::DownloadStatus GetDownloadStatus() const override { return {}; }
    const std::string& ErrorText() const override { return none; }
};
// Each request gets the same download object, so a test can set its progress from outside, and
// releases are counted to show whether the handle was given back.
struct StuckService final : web::ContentDownloadService {
    std::shared_ptr<StuckDownload> download = std::make_shared<StuckDownload>();
    int released = 0;
    std::shared_ptr<web::ContentDownload> DownloadDependencies(const std::string&) override { return download; }
    void Release(const std::shared_ptr<web::ContentDownload>&) override { ++released; }
};

// Frames of a quarter second of real time until `seconds` have passed.
void RunRealSeconds(plat::World& world, double seconds) {
    // The end is measured on the world's own clock, so no real waiting is involved: 119 seconds
    // take about 476 frames.
    const double end = world.GetTime().RealtimeSinceStartup() + seconds;
    while (world.GetTime().RealtimeSinceStartup() < end) world.Frame(0.25);
}

TEST_F(DownloadableLevelsTest, TimeOutsRunOnRealTimeAndReleaseTheHandle) {
    struct Case {
        const char* name;
        float percent;
        double quietFor;    // still running after this long
        double failsAfter;  // failed once this much more has passed
        const char* error;
    };
    // The pairs bracket each limit. Stuck half way, the download still runs after 119 seconds and
    // has failed by 121. At zero it still runs after 1790 and has failed by 1801, so the shorter
    // limit must not apply before any progress was made.
    const Case cases[] = {
        {"stuck half way", 0.5f, 119, 2, "DLC download stopped making progress! Please check your connection and try again."},
        {"stuck at zero", 0.0f, 1790, 11, "DLC download timed out! Please check your connection and try again."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto service = std::make_shared<StuckService>();
        service->download->percent = c.percent;
        // The test keeps its own hold on the service that Boot hands to the world, so it can read
        // the release count afterwards.
        Boot(true, [&](plat::World&) { return service; });
        world->GetTime().SetTimeScale(0);  // the time-outs ignore the game's time scale
        ASSERT_EQ(Pad()->State(), DownloadState::Downloading);
        RunRealSeconds(*world, c.quietFor);
        EXPECT_EQ(Pad()->State(), DownloadState::Downloading);
        RunRealSeconds(*world, c.failsAfter);
        EXPECT_EQ(Pad()->State(), DownloadState::Failed);
        EXPECT_EQ(Pad()->LastError(), c.error);
        // Exactly one release: the handle is neither kept after the time-out nor given back twice.
        EXPECT_EQ(service->released, 1);
        TearDown();
    }
}

// Units change at powers of 1024: 1023 stays in bytes, 1536 / 1024 gives 1.5 KB and 5242880 is 5
// times 1024 squared. Gigabytes show two decimals, the smaller units one, and bytes none.
TEST(PadFormatBytes, Thresholds) {
    const std::pair<int64_t, const char*> cases[] = {
        {1023, "1023 B"}, {1536, "1.5 KB"}, {5242880, "5.0 MB"}, {1073741824, "1.00 GB"}, {0, "0 B"}};
    for (const auto& [bytes, text] : cases) EXPECT_EQ(PadBackgroundDownloader::FormatBytes(bytes), text);
}

// Spaces and signs such as "=)" are allowed because shipped level names use them.
TEST(PackagePaths, OnlyPlainRelativeContentPaths) {
    for (const char* ok : {"Scenes/Levels/Entity Test.scene", "Scenes/Levels/Level Fun =).scene"})
        EXPECT_TRUE(web::IsSafePackagePath(ok)) << ok;
    // Refused are an empty path, an absolute one, "." or ".." as a segment, an empty segment, a
    // backslash and a question mark. Parent steps are refused wherever they stand, not only at the
    // front.
    for (const char* bad : {"", "/etc/passwd", "../x.scene", "Scenes/../../x", "Scenes//x", "a\\b", "x/./y", "x?y"})
        EXPECT_FALSE(web::IsSafePackagePath(bad)) << bad;
}

}  // namespace
