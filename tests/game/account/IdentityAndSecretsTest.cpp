#include <crypt.h>
#include <gtest/gtest.h>

#include <cstring>

#include "game/account/AccountFixture.h"
#include "game/account/AccountRecords.h"
#include "game/account/BackendIdentity.h"
#include "game/core/CommonVars.h"

namespace {

using backend::ScriptedReply;
using game::BackendIdentity;
using testing_support::AccountTest;

std::string CryptR(const std::string& phrase, const std::string& salt) {
    auto data = std::make_unique<crypt_data>();
    std::memset(data.get(), 0, sizeof *data);
    const char* out = crypt_r(phrase.c_str(), salt.c_str(), data.get());
    return out ? out : "";
}

class IdentityTest : public AccountTest {
protected:
    const game::DeploymentSettings& S() const { return *game::BackendSettings::Get().values; }
};

TEST_F(IdentityTest, IdentityTextsEqualLibxcryptsOwnOutput) {
    const std::string d = testing_support::kTestDevice;
    struct Case {
        const char* name;
        std::optional<std::string> got;
        std::string phrase, salt;
    } cases[] = {
        {"hashed device", BackendIdentity::HashedDeviceId(), d + S().pepperA, S().saltA},
        {"development identity", BackendIdentity::DevelopmentIdentity("bob\xC3\xA9z"), "BOB\xC3\xA9Z" + S().pepperB,
         S().saltB},
        {"password", BackendIdentity::PasswordHash("correct horse"), "correct horse", S().saltB},
        {"registration id", BackendIdentity::RegistrationId("Bob"), "Bob" + d, S().saltA},
        {"development registration id", BackendIdentity::DevelopmentRegistrationId("pw123456", "Bob"),
         "pw123456Bob" + S().pepperC, S().saltA},
        {"discord password", BackendIdentity::DiscordPassword(123456789012345678ull), "123456789012345678",
         S().saltB},
        {"discord development id", BackendIdentity::DiscordDevelopmentRegistrationId(42, "Bob"),
         "42Bob" + S().pepperC, S().saltA},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(c.got) << c.name;
        EXPECT_EQ(c.got->size(), 60u) << c.name;
        EXPECT_EQ(*c.got, CryptR(c.phrase, c.salt)) << c.name;
    }
    EXPECT_EQ(BackendIdentity::NameSuggestionSuffix(), CryptR(d + S().pepperD, S().saltB).substr(56));
    EXPECT_EQ(BackendIdentity::DeviceModel(), testing_support::kTestModel);
    EXPECT_EQ(BackendIdentity::PlatformName(), "LinuxPlayer");
}

TEST_F(IdentityTest, GuestPasswordAndTheDevelopmentIdentity) {
    auto h = BackendIdentity::HashedDeviceId();
    auto id = BackendIdentity::RegistrationId("Lazy-abcd1225930");
    std::string guest = BackendIdentity::GuestPassword(*h, *id);
    EXPECT_EQ(guest.size(), 100u);
    EXPECT_EQ(guest, h->substr(10) + id->substr(10));

    EXPECT_EQ(BackendIdentity::DeviceIdFor("bob"), h);
    world->App().device.isDebugBuild = true;
    EXPECT_EQ(BackendIdentity::DeviceIdFor("bob"), BackendIdentity::DevelopmentIdentity("BOB"));
    world->App().device.isEditor = true;
    EXPECT_EQ(BackendIdentity::DeviceIdFor("bob"), h);

    game::BackendSettings::Get().values.reset();
    EXPECT_FALSE(BackendIdentity::HashedDeviceId());
    EXPECT_FALSE(BackendIdentity::PasswordHash("x"));
}

class SecretsTest : public AccountTest {};

// Replies that echo what was sent are logged with the secrets blanked out:
// the token, the hashed device, the password hash and the account id.
TEST_F(SecretsTest, UnexpectedRepliesNeverLogSecrets) {
    std::vector<std::string> lines;
    world->GetLog().AddSink([&](const plat::LogLine& line) { lines.push_back(line.text); });
    const std::string h = *BackendIdentity::HashedDeviceId();
    const std::string p = *BackendIdentity::PasswordHash("hunter2hunter2");
    game::AccountInfo::Get().id = "ID-SECRET-ACCOUNT";
    const std::string echo = "Odd " + std::string(testing_support::kTestToken) + " " + h + " " + p +
                             " ID-SECRET-ACCOUNT " + h.substr(29) + " end";
    struct Flow {
        game::Endpoint endpoint;
        std::vector<std::pair<std::string, std::string>> fields;
    } flows[] = {
        {game::endpoints::Login,
         {{"game_name", "VayleTest"}, {"username", "Bob"}, {"device_id", h}, {"password", p},
          {"device_model", testing_support::kTestModel}, {"platform", "LinuxPlayer"}}},
        {game::endpoints::CheckResetCode, {{"username", "Bob"}, {"code", "ABCDEFG"}, {"email", "false"}}},
        {game::endpoints::BuyOrApplySkin,
         {{"id", "ID-SECRET-ACCOUNT"}, {"skin", "K"}, {"equipped_skins", "a&K&"}, {"price", "5"}, {"buy", "0"}}},
        {game::endpoints::Progress,
         {{"id", "ID-SECRET-ACCOUNT"}, {"chips", "1"}, {"rank", "1"}, {"level", "Level 1"}, {"inventory", "1&0&0&0&0&1"}}},
    };
    for (const auto& flow : flows) {
        server->Script(std::string(flow.endpoint.path), ScriptedReply::Text(echo));
        EXPECT_EQ(SendAndWait(Request(flow.endpoint, flow.fields)).kind, game::ReplyKind::Unexpected);
    }
    // A failure that ends in the transport panel logs nothing of the form either.
    server->Script("/id/check-email.php", ScriptedReply::Status(418), 12);
    SendAndWait(Request(game::endpoints::CheckEmail, {{"username", "Bob"}, {"email", "bob@example.invalid"}}));
    int errorLines = 0;
    for (const auto& line : lines) {
        if (line.starts_with("Error: ")) ++errorLines;
        EXPECT_LE(line.size(), 7u + 200u);
        for (const std::string& secret :
             {std::string(testing_support::kTestToken), h, p, std::string("ID-SECRET-ACCOUNT"), h.substr(29),
              p.substr(29)})
            EXPECT_EQ(line.find(secret), std::string::npos) << line;
    }
    EXPECT_EQ(errorLines, 5);
    EXPECT_TRUE(world->GetLog().Contains(plat::LogLevel::Error, "Error: 418 HTTP Error"));
}

TEST_F(SecretsTest, ARecordTooShortIsTheGenericErrorAndStoresNothing) {
    server->Script("/id/login.php", ScriptedReply::Text("Success!|ID-1|Bob|1"));
    auto request = Request(game::endpoints::Login);
    const auto& reply = SendAndWait(request);
    ASSERT_EQ(reply.kind, game::ReplyKind::Success);
    game::AccountInfo& account = game::AccountInfo::Get();
    account.username = "Before";
    auto record = game::ReadAccountRecord(reply.text, "https://x.example/a.glb");
    EXPECT_FALSE(record);
    world->GetLog().ClearRecorded();
    game::ReportUnexpectedReply(request, reply.text);
    EXPECT_EQ(ErrorTitle(), Strings().errorUnknownTitle);
    EXPECT_TRUE(world->GetLog().Contains(plat::LogLevel::Error, "Error: Success!|ID-1|Bob|1"));
    EXPECT_EQ(account.username, "Before");
    server->Clear();
}

}  // namespace
