/*
 * Checks how deployment settings are read from JSON, refused and printed. Most tests start from
 * the known test settings, turn them into JSON with ToJson, change a key and parse the result. The
 * parser gives back either settings or an error text, so a test asserts that settings exist before
 * it reads them. The last test loads the development file from disk and searches the source tree
 * for the secrets of both deployments.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

#include "apps/backend/TestDeployment.h"
#include "game/account/DeploymentSettings.h"
#include "platform/core/Reflection.h"

namespace game {
namespace {

// CONTENT_DIR comes from the build, and the folder above it is the root for both config and src.
const std::string kRepo = std::string(CONTENT_DIR) + "/..";

// Leaves out the time-outs, the user agent and the wiki keys, so a test can see what the parser
// does without them. The key names must match those the parser reads, or the valid file would be
// refused.
plat::Json ToJson(const DeploymentSettings& s) {
    return plat::Json{{"backendBase", s.backendBase},
                {"token", s.token},
                {"saltA", s.saltA},
                {"saltB", s.saltB},
                {"pepperA", s.pepperA},
                {"pepperB", s.pepperB},
                {"pepperC", s.pepperC},
                {"pepperD", s.pepperD},
                {"gameName", s.gameName},
                {"gameVersionLink", s.gameVersionLink},
                {"debugVersionPassLink", s.debugVersionPassLink},
                {"newsLink", s.newsLink},
                {"discountedSkinsLink", s.discountedSkinsLink},
                {"avatarOrigin", s.avatarOrigin},
                {"defaultAvatarLink", s.defaultAvatarLink},
                {"contactAddress", s.contactAddress},
                {"devlogName", s.devlogName}};
}

TEST(DeploymentSettingsTest, ReadsAValidFileByteForByte) {
    plat::Json j = ToJson(testing_support::TestDeployment(5000));
    j["stallTimeoutS"] = 2;
    j["userAgent"] = "VayleTest/1";
    auto load = ParseDeploymentSettings(j.dump(), testing_support::kTestCosts);
    ASSERT_TRUE(load.settings) << load.error;
    EXPECT_EQ(load.settings->token, testing_support::kTestToken);
    // This value contains spaces and must come through untrimmed and unchanged.
    EXPECT_EQ(load.settings->pepperD, "test pepper D xxxxxxxxxxxxxxxxxxxxxxxx");
    EXPECT_EQ(load.settings->stallTimeoutS, 2);
    // These three keys are not in the JSON, so 15, 120 and 20 are the parser's defaults, while the
    // 2 above was read from the file.
    EXPECT_EQ(load.settings->connectTimeoutS, 15);
    EXPECT_EQ(load.settings->totalTimeoutS, 120);
    EXPECT_EQ(load.settings->imageTimeoutS, 20);
    EXPECT_EQ(load.settings->userAgent, "VayleTest/1");
    EXPECT_TRUE(load.settings->BackendIsLoopback());
}

TEST(DeploymentSettingsTest, RefusesBrokenValuesNamingTheSettingOnly) {
    // errorStart fixes just the beginning of the message, which has to name the setting. Several
    // cases sit at an edge: 71 characters are too few for the token, and a 72nd that is a space
    // does not help. Numbers and texts are not converted, so "15" is refused as a time-out.
    struct Case {
        const char* key;
        plat::Json value;
        const char* errorStart;
    } cases[] = {
        {"backendBase", "http://backend.example", "backendBase"},
        {"backendBase", "https://backend.example/id", "backendBase"},
        {"token", std::string(71, 'x'), "token"},
        {"token", std::string(71, 'x') + " ", "token"},
        {"saltA", "$2a$04$TestSaltForDeviceIdsAv", "saltA is not a canonical"},
        {"saltB", "$2a$05$TestSaltForPasswordsBe", "saltB"},
        {"pepperA", std::string(29, 'p'), "pepperA"},
        {"pepperB", std::string(36, 'p'), "pepperB"},
        {"pepperC", std::string(37, 'p') + "\x01", "pepperC"},
        {"pepperD", std::string(38, 'p'), "pepperD must contain a space"},
        {"gameName", "", "gameName"},
        {"newsLink", "http://news.example/news.txt", "newsLink"},
        {"defaultAvatarLink", "https://elsewhere.example/a.glb", "defaultAvatarLink"},
        {"contactAddress", 5, "contactAddress must be a text"},
        {"devlogName", "", "devlogName"},
        {"userAgent", "Vayle\x01", "userAgent"},
        {"stallTimeoutS", 0, "stallTimeoutS"},
        {"connectTimeoutS", "15", "connectTimeoutS must be a number"},
        {"wikiMainPage", "http://wiki.example/Main_Page", "wikiMainPage"},
        {"wikiPages", "https://wiki.example/Level_0", "wikiPages must be an object"},
        {"wikiPages", {{"Level 7", "https://wiki.example/Level_7"}}, "wikiPages names a scene without"},
        {"wikiPages", {{"Level 0", "javascript:alert(1)"}}, "wikiPages of Level 0"},
        {"wikiPages", {{"Level 0", 5}}, "wikiPages must be an object"},
    };
    for (const auto& c : cases) {
        // Each round starts again from a valid file, so the one changed key must be the cause of
        // the refusal.
        plat::Json j = ToJson(testing_support::TestDeployment(5000));
        j[c.key] = c.value;
        auto load = ParseDeploymentSettings(j.dump(), testing_support::kTestCosts);
        EXPECT_FALSE(load.settings) << c.key;
        EXPECT_TRUE(load.error.starts_with(c.errorStart)) << c.key << ": " << load.error;
        // The refused value must not show up in the message. Short texts are left out because an
        // empty one is found in any message, at position 0, and the check would fail without a
        // leak.
        if (c.value.is_string() && c.value.get<std::string>().size() > 3) {
            EXPECT_EQ(load.error.find(c.value.get<std::string>()), std::string::npos);
        }
    }
    plat::Json missing = ToJson(testing_support::TestDeployment(5000));
    missing.erase("pepperB");
    EXPECT_EQ(ParseDeploymentSettings(missing.dump(), testing_support::kTestCosts).error, "pepperB is missing");
    // Broken JSON and a file that does not exist also come back as a result without settings, so a
    // caller needs just the one check.
    EXPECT_FALSE(ParseDeploymentSettings("{not json", testing_support::kTestCosts).settings);
    EXPECT_FALSE(LoadDeploymentSettings(kRepo + "/config/no-such-file.json").settings);
    // The test salts do not pass as a deployment's.
    EXPECT_FALSE(ParseDeploymentSettings(ToJson(testing_support::TestDeployment(5000)).dump()).settings);
}

TEST(DeploymentSettingsTest, ToStringRedactsEverySecret) {
    auto s = testing_support::TestDeployment(5000);
    std::string text = s.ToString();
    for (const auto& secret : s.Secrets()) EXPECT_EQ(text.find(secret), std::string::npos) << secret;
    // Values that are not secret stay readable, so the text is still of use in a log.
    EXPECT_NE(text.find("backendBase = http://127.0.0.1:5000"), std::string::npos);
    EXPECT_NE(text.find("token = <redacted>"), std::string::npos);
    // The loop above covers just what Secrets() lists. The fixed count makes the test fail if an
    // entry is dropped from that list and would no longer be looked for.
    EXPECT_EQ(s.Secrets().size(), 7u);
}

// The development file has the shapes of a real deployment, and none of its
// secrets occurs anywhere in the source tree.
TEST(DeploymentSettingsTest, DevelopmentFileIsValidAndNoSecretIsInTheSource) {
    auto load = LoadDeploymentSettings(kRepo + "/config/deployment.dev.json");
    ASSERT_TRUE(load.settings) << load.error;
    EXPECT_TRUE(load.settings->BackendIsLoopback());
    // Each level with a wiki page has its own link; the others share the main page.
    std::set<std::string> links;
    for (const char* level : DeploymentSettings::kWikiLevels) {
        EXPECT_FALSE(load.settings->WikiLinkOf(level).empty()) << level;
        links.insert(load.settings->WikiLinkOf(level));
    }
    // A set keeps equal links once, so the sizes match just when no two levels share a link.
    EXPECT_EQ(links.size(), DeploymentSettings::kWikiLevels.size());
    EXPECT_FALSE(load.settings->wikiMainPage.empty());
    // "level 0" in small letters shows that names are matched by case: it gets the main page like
    // a scene without a page of its own.
    for (const char* scene : {"Entity Test", "Brasquell Headquarters", "level 0"})
        EXPECT_EQ(load.settings->WikiLinkOf(scene), load.settings->wikiMainPage) << scene;
    std::vector<std::string> secrets = load.settings->Secrets();
    // The test deployment's values are searched for as well; its port plays no part in them.
    for (const auto& s : testing_support::TestDeployment(1).Secrets()) secrets.push_back(s);
    int scanned = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(kRepo + "/src")) {
        if (!entry.is_regular_file()) continue;
        // Binary mode keeps the bytes as they are on disk, so no line-end conversion can alter the
        // text that is searched.
        std::ifstream in(entry.path(), std::ios::binary);
        std::stringstream buffer;
        buffer << in.rdbuf();
        const std::string text = buffer.str();
        for (const auto& secret : secrets)
            EXPECT_EQ(text.find(secret), std::string::npos) << entry.path() << " holds a secret";
        ++scanned;
    }
    // A search that met no files would find no secrets and pass, so the count makes sure that
    // files were really read.
    EXPECT_GT(scanned, 10);
}

}  // namespace
}  // namespace game
