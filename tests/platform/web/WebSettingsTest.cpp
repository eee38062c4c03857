/*
 * Follows web settings from JSON to a working client: ReadWebSettings fills the struct,
 * ValidateWebSettings judges it, and ApplyWebSettings passes it to the world's HttpClient and has
 * the log mask the given secrets. Reading and validating return an error text, which is empty on
 * success. ReadTextSettings follows the same convention for members that belong to the
 * application.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/core/World.h"
#include "platform/web/HttpClient.h"
#include "platform/web/WebSettings.h"

namespace plat::web {
namespace {

// Leaves out the connect, total and image timeouts, so a read from it shows the defaults of those
// three.
Json SettingsObject() {
    // The application's own members sit beside the web client's.
    return Json{{"backendBase", "http://127.0.0.1:5000"}, {"token", "T"}, {"stallTimeoutS", 2},
                {"userAgent", "VayleTest/1"}};
}

TEST(WebSettingsTest, ReadsItsMembersAndKeepsTheDefaultsOfMissingOnes) {
    WebSettings s;
    ASSERT_EQ(ReadWebSettings(SettingsObject(), s), "");
    EXPECT_EQ(s.backendBase, "http://127.0.0.1:5000");
    EXPECT_EQ(s.userAgent, "VayleTest/1");
    EXPECT_EQ(s.stallTimeoutS, 2);
    EXPECT_EQ(s.connectTimeoutS, 15);
    EXPECT_EQ(s.totalTimeoutS, 120);
    EXPECT_EQ(s.imageTimeoutS, 20);
    EXPECT_TRUE(s.BackendIsLoopback());
    EXPECT_EQ(ValidateWebSettings(s), "");
    // The newline is part of the search, so neither "2.0" nor "20" would match.
    EXPECT_NE(s.ToString().find("stallTimeoutS = 2\n"), std::string::npos);

    std::string token, extra = "kept";
    // The last field says whether the member is required. A missing optional one leaves its target
    // untouched, so the caller puts the default there beforehand.
    const TextSetting texts[] = {{"token", &token, true}, {"extra", &extra, false}};
    EXPECT_EQ(ReadTextSettings(SettingsObject(), texts), "");
    EXPECT_EQ(token, "T");
    EXPECT_EQ(extra, "kept");
}

TEST(WebSettingsTest, RefusesBrokenMembersNamingTheSettingOnly) {
    // Timeouts have an upper bound as well: 3601 is refused with the same text as 0 and -1.
    struct Case {
        const char* key;
        Json value;  // null: the member is removed
        const char* error;
    } cases[] = {
        {"backendBase", nullptr, "backendBase is missing"},
        {"backendBase", 5, "backendBase must be a text"},
        {"backendBase", "http://backend.example", "backendBase must be https://host[:port] with no path"},
        {"backendBase", "https://backend.example/id", "backendBase must be https://host[:port] with no path"},
        {"userAgent", "Vayle\x01", "userAgent must be printable ASCII"},
        {"connectTimeoutS", "15", "connectTimeoutS must be a number"},
        {"stallTimeoutS", 0, "stallTimeoutS must be a number of seconds above 0"},
        {"totalTimeoutS", 3601, "totalTimeoutS must be a number of seconds above 0"},
        {"imageTimeoutS", -1, "imageTimeoutS must be a number of seconds above 0"},
    };
    for (const auto& c : cases) {
        // Each row starts from a fresh object, so what one row breaks does not reach the next.
        Json j = SettingsObject();
        if (c.value.is_null())
            j.erase(c.key);
        else
            j[c.key] = c.value;
        WebSettings s;
        std::string error = ReadWebSettings(j, s);
        // Validation runs only after a clean read, and the first error is kept. A row passes
        // whichever of the two steps gave its text.
        if (error.empty()) error = ValidateWebSettings(s);
        EXPECT_EQ(error, c.error) << c.key;
    }
    std::string token;
    const TextSetting required[] = {{"token", &token, true}};
    EXPECT_EQ(ReadTextSettings(Json{{"token", 1}}, required), "token must be a text");
    EXPECT_EQ(ReadTextSettings(Json::object(), required), "token is missing");
}

TEST(WebSettingsTest, ApplyingConfiguresTheClientAndHidesTheSecretsFromTheLog) {
    World world;
    HttpClient& client = world.State<HttpClient>();
    // Takes a copy of the current options and changes one field, so that Configure carries the
    // others over as they were.
    HttpClientOptions before = client.Options();
    before.caBundle = "/tmp/test-ca.pem";
    client.Configure(before);

    WebSettings s;
    s.backendBase = "http://127.0.0.1:5000";
    s.userAgent = "VayleTest/1";
    // Four different values, so a timeout that ended up in another's field would show.
    s.connectTimeoutS = 3;
    s.stallTimeoutS = 4;
    s.totalTimeoutS = 5;
    s.imageTimeoutS = 6;
    // These are passed beside the settings, not inside them; the log has to hide both from the
    // moment they are applied.
    const std::string secrets[] = {"first-secret", "second-secret"};
    ApplyWebSettings(world, s, secrets);

    const HttpClientOptions& after = client.Options();
    EXPECT_EQ(after.connectTimeoutS, 3);
    EXPECT_EQ(after.stallTimeoutS, 4);
    EXPECT_EQ(after.totalTimeoutS, 5);
    EXPECT_EQ(after.imageTimeoutS, 6);
    EXPECT_EQ(after.userAgent, "VayleTest/1");
    EXPECT_EQ(after.caBundle, "/tmp/test-ca.pem");  // what the settings do not name stays

    world.GetLog().Info("sent first-secret and second-secret");
    const std::string& line = world.GetLog().Recorded().back().text;
    // Both secrets contain this word and the rest of the message does not, so one search covers
    // the two.
    EXPECT_EQ(line.find("secret"), std::string::npos) << line;
    EXPECT_NE(line.find("***"), std::string::npos);
}

}  // namespace
}  // namespace plat::web
