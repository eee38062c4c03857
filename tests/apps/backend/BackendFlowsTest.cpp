// The local backend's own rules, spoken to over HTTP as the game does.
#include <gtest/gtest.h>

#include "apps/backend/BackendFixture.h"

namespace {

using backend::Account;
using testing_support::BackendTest;

// Replies are mostly compared as whole strings, so a field added, moved or dropped in one shows up
// here. Time comes from the fixture's clock, which starts on 2026-01-01; that is where the dates
// in the expected records come from.
class BackendFlowsTest : public BackendTest {
protected:
    Account Seeded(std::string id, std::string name, std::string rank = "0", int32_t chips = 0) {
        Account a;
        a.id = std::move(id);
        a.username = std::move(name);
        // `name` has been moved from by now, so everything derived from it reads a.username.
        a.password = "hash-" + a.username;
        a.email = a.username + "@example.invalid";
        a.rank = std::move(rank);
        a.chips = chips;
        a.equipped = "https://models.example/" + a.username + ".glb";
        EXPECT_TRUE(server->Seed(a, {"device-" + a.username}));
        return *server->AccountNamed(a.username);
    }
    std::string Login(const std::string& name, const std::string& password, const std::string& device = "dev-1") {
        // Goes through the real login endpoint, so a success also ties `device` to the account.
        // Tests that care which device is remembered pass their own.
        return Post("/id/login.php", {{"game_name", "VayleTest"},
                                      {"username", name},
                                      {"device_id", device},
                                      {"password", password},
                                      {"device_model", testing_support::kTestModel},
                                      {"platform", "LinuxPlayer"}});
    }
};

TEST_F(BackendFlowsTest, RegisterThenAutoLoginThenUserInfo) {
    EXPECT_EQ(Post("/id/check-username.php", {{"username", "Newbie"}}), "Success!");
    EXPECT_EQ(Post("/id/register.php", {{"game_name", "VayleTest"},
                                        {"id", "ID-NEWBIE"},
                                        {"username", "Newbie"},
                                        {"device_id", "H-NEWBIE"},
                                        {"password", "P-NEWBIE"},
                                        {"device_model", testing_support::kTestModel},
                                        {"platform", "LinuxPlayer"}}),
              "Success!");
    // Names are compared without regard to case, so "newbie" is taken by "Newbie".
    EXPECT_EQ(Post("/id/check-username.php", {{"username", "newbie"}}), "Username already exists!");
    server->BanName("Retired");
    EXPECT_EQ(Post("/id/check-username.php", {{"username", "Retired"}}), "Username was banned!");

    EXPECT_EQ(Post("/id/auto-login.php", {{"game_name", "VayleTest"}, {"device_id", "H-OTHER"}}),
              "Device ID does not exist!");
    // Registration alone tied H-NEWBIE to the account, as no login came before this. The fields
    // show what a new account starts with: picture 1, no address, no points or chips, and the
    // first level.
    EXPECT_EQ(Post("/id/auto-login.php", {{"game_name", "VayleTest"}, {"device_id", "H-NEWBIE"}}),
              "Success!|ID-NEWBIE|Newbie|1|||2026-01-01|2026-01-01|0|0|||0|0|Scenes/Levels/Level 0||&");
    // Looked up by account id and not by device. This record ends in the inventory, where the
    // auto-login record goes on to the level.
    EXPECT_EQ(Post("/id/user-info.php", {{"id", "ID-NEWBIE"}, {"game_name", "VayleTest"}}),
              "Success!|ID-NEWBIE|Newbie|1|||2026-01-01|2026-01-01|0|0|||0|100&0&0&0&0&100");
}

TEST_F(BackendFlowsTest, WrongPasswordsCountUpAndLockAtEight) {
    Seeded("ID-BOB", "Bob");
    // An unknown name has a reply of its own and no counter.
    EXPECT_EQ(Login("Nobody", "x"), "Username does not exist!");
    // The count runs up to 8 in the replies themselves; the right password on the ninth attempt is
    // what reveals the lock.
    for (int n = 1; n <= 8; ++n) EXPECT_EQ(Login("Bob", "wrong"), "Password is incorrect!:" + std::to_string(n));
    EXPECT_EQ(Login("Bob", "hash-Bob"), "Account is pass locked!");
}

TEST_F(BackendFlowsTest, LoginGivesTheRecordAndRemembersTheDevice) {
    Seeded("ID-BOB", "Bob", "12345", 77);
    // One failure first, so that the zero checked after the login proves a reset and not just an
    // untouched counter.
    EXPECT_EQ(Login("Bob", "wrong"), "Password is incorrect!:1");
    // The lower-case name finds the account, and the record gives it back as stored, "Bob". The
    // new device H-BOB-2 is remembered by this login.
    std::string record = Login("bob", "hash-Bob", "H-BOB-2");
    EXPECT_EQ(record, "Success!|ID-BOB|Bob|1|Bob@example.invalid||2026-01-01|2026-01-01|12345|77||"
                      "https://models.example/Bob.glb|0|0|Scenes/Levels/Level 0||&");
    EXPECT_TRUE(server->KnowsDevice("ID-BOB", "H-BOB-2"));
    EXPECT_EQ(server->AccountNamed("Bob")->failedTries, 0);
    // Logging out forgets the device; remember-me remembers it again.
    EXPECT_TRUE(Post("/id/logout.php", {{"id", "ID-BOB"}, {"device_id", "H-BOB-2"}}).starts_with("Success!|ID-BOB|"));
    EXPECT_EQ(Post("/id/auto-login.php", {{"game_name", "VayleTest"}, {"device_id", "H-BOB-2"}}),
              "Device ID does not exist!");
    // H-BOB-2 may come back because it logged in to this account before; AccountSafetyTest shows a
    // device that never did being refused. The reply is a shorter record than a login gives.
    EXPECT_EQ(Post("/id/rememberme.php", {{"id", "ID-BOB"}, {"device_id", "H-BOB-2"}}),
              "Success!|ID-BOB|Bob|Bob@example.invalid||2026-01-01");
    EXPECT_TRUE(server->KnowsDevice("ID-BOB", "H-BOB-2"));
}

TEST_F(BackendFlowsTest, PasswordResetByTheCodeInTheBackendsLog) {
    Seeded("ID-BOB", "Bob");
    // The address must match the account's. The empty log below shows that a mismatch creates no
    // code.
    EXPECT_EQ(Post("/id/check-email.php", {{"username", "Bob"}, {"email", "bob@elsewhere.invalid"}}),
              "Email does not match!");
    EXPECT_TRUE(BackendLog().empty());
    EXPECT_EQ(Post("/id/check-email.php", {{"username", "Bob"}, {"email", "Bob@example.invalid"}}), "Success!");
    // Asking again while the first code is fresh makes no second one, which is why the log below
    // holds exactly one line.
    EXPECT_EQ(Post("/id/check-email.php", {{"username", "Bob"}, {"email", "Bob@example.invalid"}}),
              "A Code is already sent!");
    // With no mail, the one code sent is in the backend's log, and only there.
    const std::string sent = "Password-reset code for Bob <Bob@example.invalid>: ";
    ASSERT_EQ(BackendLog().size(), 1u);
    ASSERT_TRUE(BackendLog()[0].starts_with(sent)) << BackendLog()[0];
    // The code is whatever follows the fixed head of the line, so a change to that log text has to
    // be made here too.
    const std::string code = BackendLog()[0].substr(sent.size());
    ASSERT_EQ(code.size(), 7u);
    EXPECT_EQ(server->ResetCode("Bob"), code);
    // This is the client world's log, not the backend's: the code must not turn up there.
    for (const auto& line : world->GetLog().Recorded()) EXPECT_EQ(line.text.find(code), std::string::npos);
    // "startup" is not one of Bob's devices. Without a verified code the edit is refused, so the
    // code takes the place of the device check. Empty fields leave their values as they are.
    auto edit = [&](const std::string& password) {
        return Post("/id/edit.php", {{"id", "ID-BOB"},
                                     {"device_id", "startup"},
                                     {"username", ""},
                                     {"profile_picture", ""},
                                     {"password", password},
                                     {"email", ""},
                                     {"game_name", "VayleTest"}});
    };
    EXPECT_EQ(edit("new-hash"), "Edit refused!");  // no verified code yet
    // One wrong guess does not spend the code: the right one is accepted straight after it.
    EXPECT_EQ(Post("/id/check-reset-code.php", {{"username", "Bob"}, {"code", "XXXXXXX"}, {"email", "false"}}),
              "Code does not match!");
    // With "false" as the address the reply hands back the account id, which the password edit
    // needs.
    EXPECT_EQ(Post("/id/check-reset-code.php", {{"username", "Bob"}, {"code", code}, {"email", "false"}}),
              "Success!|ID-BOB");
    EXPECT_EQ(edit("new-hash"), "Success!|ID-BOB|Bob|Bob@example.invalid||2026-01-01");
    EXPECT_TRUE(server->PasswordIs("Bob", "new-hash"));
    // The old password must stop working, not just the new one start.
    EXPECT_FALSE(server->PasswordIs("Bob", "hash-Bob"));
    // One verification pays for one edit, so a second change needs a new code.
    EXPECT_EQ(edit("again"), "Edit refused!");  // the verification is used up

    // A code older than five minutes.
    now += 301;
    EXPECT_EQ(Post("/id/check-email.php", {{"username", "Bob"}, {"email", "Bob@example.invalid"}}), "Success!");
    now += 301;
    // The code is read from the server and so is the right one; its age is all that can be
    // refused.
    EXPECT_EQ(Post("/id/check-reset-code.php",
                   {{"username", "Bob"}, {"code", *server->ResetCode("Bob")}, {"email", "false"}}),
              "Code is more than 5 minutes old!");
}

TEST_F(BackendFlowsTest, AccountEditsAndTheirRefusals) {
    Seeded("ID-BOB", "Bob");
    Seeded("ID-AMY", "Amy");
    server->BanName("Rude");
    // The edit sends picture 3 with every call, so the picture check further down also shows that
    // a successful edit stores it. An empty name or address asks for no change.
    auto edit = [&](const std::string& name, const std::string& email) {
        return Post("/id/edit.php", {{"id", "ID-BOB"},
                                     {"device_id", "device-Bob"},
                                     {"username", name},
                                     {"profile_picture", "3"},
                                     {"password", ""},
                                     {"email", email},
                                     {"game_name", "VayleTest"}});
    };
    // The three refusals cover a name taken in another case, a banned name and an address that
    // belongs to Amy.
    EXPECT_EQ(edit("amy", ""), "Username already exists!");
    EXPECT_EQ(edit("Rude", ""), "Username was banned!");
    EXPECT_EQ(edit("", "Amy@example.invalid"), "Email already exists!");
    // The new name holds at once, but the record still shows the old address, since the new one
    // waits for its code.
    EXPECT_EQ(edit("Robert", "robert@example.invalid"), "Success!|ID-BOB|Robert|Bob@example.invalid||2026-01-01");
    EXPECT_EQ(server->AccountNamed("Robert")->profilePicture, 3);
    // No time has passed since the accepted edit, so the cooldown answers. The refused edits
    // before it did not start one, or the rename to Robert would have failed.
    EXPECT_EQ(edit("Rob", ""), "Account edit cooldown!");
    // The new address counts once its code comes back.
    std::string code = *server->ResetCode("Robert");
    // The code is now filed under the new name. Giving the address instead of "false" confirms it,
    // and the reply carries no account id.
    EXPECT_EQ(Post("/id/check-reset-code.php",
                   {{"username", "Robert"}, {"code", code}, {"email", "robert@example.invalid"}}),
              "Success!");
    EXPECT_EQ(server->AccountNamed("Robert")->email, "robert@example.invalid");

    // The logged-out mark stops edits even from the owner's device, an hour after the last
    // accepted edit.
    server->SetLoggedOut("ID-BOB");
    now += 3600;
    EXPECT_EQ(edit("Bobby", ""), "Logged out!");
    EXPECT_EQ(Post("/id/edit-pfp.php", {{"id", "ID-BOB"}, {"device_id", "device-Bob"}, {"profile_picture", "2"}}),
              "Logged out!");
}

TEST_F(BackendFlowsTest, ProUpgradeNeedsTenMillionPoints) {
    // 9999999 is one point short of the ten million needed, and 12000000 is clear of it. The exact
    // limit is not tried.
    Seeded("ID-LOW", "Low", "9999999");
    Seeded("ID-HIGH", "High", "12000000");
    auto upgrade = [&](const std::string& id, const std::string& device) {
        return Post("/id/upgrade-to-pro.php", {{"id", id}, {"device_id", device}, {"game_name", "VayleTest"}});
    };
    EXPECT_EQ(upgrade("ID-LOW", "device-Low"), "Not enough rank points!");
    EXPECT_TRUE(upgrade("ID-HIGH", "device-High").starts_with("Success!|ID-HIGH|High|"));
    // Rank is a single field that holds either points or a word, so "PRO" replaces the 12000000.
    EXPECT_EQ(server->AccountNamed("High")->rank, "PRO");
}

TEST_F(BackendFlowsTest, ProgressIsStoredAndReadBack) {
    Seeded("ID-BOB", "Bob", "4000");
    Seeded("ID-VIP", "Vip", "VIP");
    // Chips, level and inventory are the same in every call; only the account and the rank vary.
    auto progress = [&](const std::string& id, const std::string& rank) {
        return Post("/vayle/progress.php", {{"id", id},
                                            {"chips", "250"},
                                            {"rank", rank},
                                            {"level", "Level 2"},
                                            {"inventory", "57&0&2&0&1&80"}});
    };
    EXPECT_EQ(progress("ID-NONE", "1"), "Username does not exist!");
    EXPECT_EQ(progress("ID-BOB", "4500"), "Success!");
    EXPECT_EQ(Post("/id/user-info.php", {{"id", "ID-BOB"}, {"game_name", "VayleTest"}}),
              "Success!|ID-BOB|Bob|1|Bob@example.invalid||2026-01-01|2026-01-01|4500|250||"
              "https://models.example/Bob.glb|0|57&0&2&0&1&80");
    // The user-info record does not include the level, so it is read from the store.
    EXPECT_EQ(server->AccountNamed("Bob")->nextLevel, "Level 2");
    // A client cannot make itself special, nor lose a special rank.
    EXPECT_EQ(progress("ID-BOB", "A"), "Success!");
    EXPECT_EQ(server->AccountNamed("Bob")->rank, "4500");
    EXPECT_EQ(progress("ID-VIP", "5000"), "Success!");
    EXPECT_EQ(server->AccountNamed("Vip")->rank, "VIP");

    server->SetLoggedOut("ID-BOB");
    // The mark refuses both writing and reading, and the 4600 sent with the refused call must not
    // have been stored.
    EXPECT_EQ(progress("ID-BOB", "4600"), "Logged out!");
    EXPECT_EQ(Post("/id/user-info.php", {{"id", "ID-BOB"}, {"game_name", "VayleTest"}}), "Logged out!");
    EXPECT_EQ(server->AccountNamed("Bob")->rank, "4500");
}

TEST_F(BackendFlowsTest, ShopPricesComeFromTheCatalogue) {
    // 300 chips pay for the Gold Knife once but not twice, and 5000 points satisfy its "3" but not
    // the "9" of the Rank Knife.
    Seeded("ID-BOB", "Bob", "5000", 300);
    server->SetCatalogueItem("Gold Knife", 200, "3");
    server->SetCatalogueItem("Rank Knife", 10, "9");
    server->SetCatalogueItem("Free Flashlight", 0, "0");
    server->SetCatalogueItem("Wave", 50, "1");
    // `equipped` is the whole list of worn items joined by "&", and `price` is the client's claim.
    // `buy` picks the action: "buy and apply" pays, "0" only puts on, and "avatar" changes the
    // avatar.
    auto skin = [&](const std::string& name, const std::string& equipped, const std::string& price,
                    const std::string& buy) {
        return Post("/vayle/buy-or-apply-skin.php",
                    {{"id", "ID-BOB"}, {"skin", name}, {"equipped_skins", equipped}, {"price", price}, {"buy", buy}});
    };
    // Bob could afford the 10 chips, so it is the rank that refuses. In the next call "0" does not
    // buy, so an item he does not own is refused.
    EXPECT_EQ(skin("Rank Knife", "s0&Rank Knife&&", "10", "buy and apply"), "Rank too low!");
    EXPECT_EQ(skin("Gold Knife", "s0&Gold Knife&&", "1", "0"), "Skin not owned!");
    EXPECT_EQ(skin("Gold Knife", "s0&Gold Knife&&", "1", "buy and apply"), "Success!");
    EXPECT_EQ(server->AccountNamed("Bob")->chips, 100);  // the catalogue's 200, not the form's 1
    // Buying again costs the full 200 with 100 left, so it fails on chips.
    EXPECT_EQ(skin("Gold Knife", "s0&Gold Knife&&", "", "buy and apply"), "Not enough chips!");
    // An item priced at 0 can be put on without being bought, and it does not appear among the
    // owned items in the final reply.
    EXPECT_EQ(skin("Free Flashlight", "s0&Gold Knife&Free Flashlight&&", "", "0"), "Success!");
    // Only the first part of the list is taken: "new-avatar" replaces "s0", while "ignored" is
    // dropped and the worn knife and flashlight stay.
    EXPECT_EQ(skin("", "new-avatar&ignored&&", "", "avatar"), "Success!");
    EXPECT_EQ(Post("/vayle/skins-of-this-user.php", {{"id", "ID-BOB"}}),
              "Success!|new-avatar&Gold Knife&Free Flashlight&|Gold Knife");

    // A discount in the discount file changes the price.
    server->SetFile("discounts.txt", "KEL&Wave#20#NO CHANGE");
    auto emote = [&](const std::string& name, const std::string& buy) {
        return Post("/vayle/update-emotes.php", {{"id", "ID-BOB"}, {"skin", name}, {"price", ""}, {"buy", buy}});
    };
    EXPECT_EQ(emote("Wave", "0"), "Emote not owned!");
    EXPECT_EQ(emote("Wave", "buy and apply"), "Success!|Wave&Wave");
    EXPECT_EQ(server->AccountNamed("Bob")->chips, 80);
}

TEST_F(BackendFlowsTest, GalleryPagesLikesAndComments) {
    Seeded("ID-ADMIN", "Admin", "A");
    // With the administrator this makes 13 players, enough for a second page. P0 to P11 carry 0 to
    // 11000 points, so each rank in an expected entry points back to its player.
    for (int i = 0; i < 12; ++i) Seeded("ID-" + std::to_string(i), "P" + std::to_string(i), std::to_string(i * 1000));
    // The gallery names players by their public ids; likes and comments use them.
    auto pub = [&](const std::string& name) { return server->AccountNamed(name)->publicId; };
    EXPECT_EQ(Post("/id/like-dislike.php",
                   {{"platform", "Ostrial_The_Vayle_Avatar_Likes"}, {"liker", "ID-ADMIN"}, {"likee", pub("P11")}}),
              "Success!");
    // ID-3 belongs to P3, a player without the administrator's rank.
    EXPECT_EQ(Post("/vayle/avatar-commentary.php", {{"admin_id", "ID-3"},
                                                    {"commentee", "P1"},
                                                    {"commentee_id", pub("P1")},
                                                    {"avatar_url", "x"},
                                                    {"commentary", "Written by P3 on 01/01/2026&Nice"}}),
              "Only administrators may comment.");
    // The "|" in the comment separates fields in the replies, so it is removed: the gallery shows
    // "Nice".
    EXPECT_EQ(Post("/vayle/avatar-commentary.php", {{"admin_id", "ID-ADMIN"},
                                                    {"commentee", "P1"},
                                                    {"commentee_id", pub("P1")},
                                                    {"avatar_url", "x"},
                                                    {"commentary", "Written by Admin on 01/01/2026&Ni|ce"}}),
              "Success!");
    // The page number is passed as text so that numbers too large for an integer can be sent.
    // 922337203685477582 times the ten entries of a page is 9223372036854775820, past the largest
    // signed 64-bit value.
    auto page = [&](const std::string& n, const std::string& commentary, const std::string& favs) {
        return Post("/vayle/avatar-showcase.php",
                    {{"id", "ID-ADMIN"}, {"page", n}, {"commentary", commentary}, {"myfavs", favs}});
    };
    // The reply starts with the public ids the asking player has liked, whichever page or filter
    // is asked for.
    const std::string liked = "Success!," + pub("P11");
    std::string first = page("1", "no", "no");
    EXPECT_TRUE(first.starts_with(liked + "~13~Admin|1|" + pub("Admin") + "|https://models.example/Admin.glb|0||A~"));
    // One "~" stands before the total and one before each entry, so 11 means ten entries on the
    // page.
    EXPECT_EQ(std::count(first.begin(), first.end(), '~'), 11);
    // Page 1 held the administrator and P0 to P8, so P9, P10 and P11 remain, in the order they
    // were seeded. P11 shows its one like.
    EXPECT_EQ(page("2", "no", "no"),
              liked + "~13~P9|1|" + pub("P9") + "|https://models.example/P9.glb|0||9000" + "~P10|1|" + pub("P10") +
                  "|https://models.example/P10.glb|0||10000" + "~P11|1|" + pub("P11") +
                  "|https://models.example/P11.glb|1||11000");
    // The filters change the total as well as the entries: one player has a comment here, and one
    // is liked below.
    EXPECT_EQ(page("1", "yes", "no"), liked + "~1~P1|1|" + pub("P1") +
                                          "|https://models.example/P1.glb|0|Written by Admin on 01/01/2026&Nice|1000");
    EXPECT_EQ(page("1", "no", "yes"), liked + "~1~P11|1|" + pub("P11") + "|https://models.example/P11.glb|1||11000");
    // Pages far past the end, and numbers that would overflow, show nothing.
    for (const char* n : {"922337203685477582", "9223372036854775807", "1000001"})
        EXPECT_EQ(page(n, "no", "no"), liked + "~13") << n;
    // A second like takes it back.
    Post("/id/like-dislike.php",
         {{"platform", "Ostrial_The_Vayle_Avatar_Likes"}, {"liker", "ID-ADMIN"}, {"likee", pub("P11")}});
    // With the like taken back, the list of liked ids disappears from the head along with its
    // comma, and the filtered total is 0.
    EXPECT_EQ(page("1", "no", "yes"), "Success!~0");
}

TEST_F(BackendFlowsTest, ModerationNeedsTheRightRankAndDevice) {
    Seeded("ID-ADMIN", "Admin", "A");
    Seeded("ID-MOD", "Mod");  // not a moderator, despite the name
    // Built by hand because Seeded cannot set isMod, and it is this flag, not the name or the
    // rank, that makes a moderator.
    Account moderator;
    moderator.id = "ID-MOD2";
    moderator.username = "Mod2";
    moderator.isMod = true;
    ASSERT_TRUE(server->Seed(moderator, {"device-Mod2"}));
    Seeded("ID-BAD", "Bad");
    // The device must belong to the moderator named in the form. The refusals below share one
    // text, so the reply does not tell which rule refused.
    auto ban = [&](const std::string& device, const std::string& by, const std::string& who) {
        return Post("/id/ban-player.php", {{"device_id", device},
                                           {"moderator_username", by},
                                           {"suspect_username", who},
                                           {"for_what", "Cheating"},
                                           {"game_name", "VayleTest"}});
    };
    EXPECT_EQ(ban("device-Mod", "Mod", "Bad"), "Failed to send report!");     // not a moderator
    EXPECT_EQ(ban("device-Bad", "Mod2", "Bad"), "Failed to send report!");    // not the moderator's device
    EXPECT_EQ(ban("device-Mod2", "Mod2", "Admin"), "Failed to send report!");  // never an administrator
    EXPECT_EQ(ban("device-Mod2", "Mod2", "Bad"), "Success!");
    // The ban field keeps the reason given in the form, and an account with an empty one is not
    // banned.
    EXPECT_EQ(server->AccountNamed("Bad")->ban, "Cheating");

    auto promote = [&](const std::string& device, const std::string& by, const std::string& to) {
        return Post("/vayle/promote-player.php",
                    {{"device_id", device}, {"admin_username", by}, {"promoted_username", "Mod"}, {"to_what", to}});
    };
    // Being a moderator is not enough to promote, and an administrator cannot hand out the
    // administrator's own rank "A".
    EXPECT_EQ(promote("device-Mod2", "Mod2", "VIP"), "Failed to send report!");
    EXPECT_EQ(promote("device-Admin", "Admin", "A"), "Failed to send report!");
    EXPECT_EQ(promote("device-Admin", "Admin", "VIP"), "Success!");
    EXPECT_EQ(server->AccountNamed("Mod")->rank, "VIP");

    EXPECT_EQ(Post("/id/player-report.php", {{"reporter_username", "Mod"},
                                             {"suspect_username", "Admin"},
                                             {"for_what", "Spam"},
                                             {"game_name", "VayleTest"}}),
              "Success!");
    // Bad was banned above, so this report is refused and the count below stays at 1. The accepted
    // one shows that an administrator can be reported.
    EXPECT_EQ(Post("/id/player-report.php", {{"reporter_username", "Bad"},
                                             {"suspect_username", "Mod"},
                                             {"for_what", "Spam"},
                                             {"game_name", "VayleTest"}}),
              "Failed to send report!");  // a banned reporter
    EXPECT_EQ(server->ReportCount(), 1);
}

TEST_F(BackendFlowsTest, AppealRenamesABadUsernameBan) {
    Seeded("ID-BOB", "Bob");
    Seeded("ID-AMY", "Amy");
    auto appeal = [&](const std::string& name) {
        return Post("/id/appeal-start.php",
                    {{"id", "ID-BOB"}, {"device_id", "device-Bob"}, {"username", name}, {"old_username", "Bob"}});
    };
    // An appeal is open only to an account banned for its name.
    EXPECT_EQ(appeal("Robert"), "This account has no username ban to appeal.");
    server->Ban("Bob", "Bad Username");
    // A refused name leaves the ban in place, since the next appeal still finds it.
    EXPECT_EQ(appeal("Amy"), "Username already exists!");
    EXPECT_EQ(appeal("Robert"), "Success!");
    auto renamed = server->AccountNamed("Robert");
    ASSERT_TRUE(renamed);
    EXPECT_EQ(renamed->ban, "");
    // The name given up is banned for good measure of the appeal: clearing the account's ban does
    // not free "Bob" for someone else.
    EXPECT_EQ(Post("/id/check-username.php", {{"username", "Bob"}}), "Username was banned!");
}

TEST_F(BackendFlowsTest, FilesAndUnknownPaths) {
    server->SetBanList("x\n$2a$04$abc\n");
    server->SetDonors("Thanks to everyone!");
    server->SetFile("version.txt", "1.2.0\n");
    // The texts come back byte for byte, closing newline included.
    EXPECT_EQ(Get("/id/banned-devices.txt"), "x\n$2a$04$abc\n");
    EXPECT_EQ(Get("/donors.php"), "Thanks to everyone!");
    EXPECT_EQ(Get("/files/version.txt"), "1.2.0\n");
    // Uses Await and not the Get helper, which returns the text alone and would lose the error.
    auto missing = Await(Client().Get(settings.backendBase + "/files/none.txt"));
    EXPECT_EQ(missing->Error(), "404 Not Found");
    // The form is built by hand because the Post helper expects a successful result, and a 404
    // would fail the test there.
    plat::web::Form form;
    form.Add("token", testing_support::kTestToken);
    auto unknown = Await(Client().PostForm(settings.backendBase + "/id/nothing.php", form));
    EXPECT_EQ(unknown->Error(), "404 Not Found");
    // The unknown endpoint is recorded as a violation, while the absent file is not: both were
    // asked for and one is counted.
    EXPECT_EQ(server->Violations().size(), 1u);
    server->Clear();
}

}  // namespace

namespace {

TEST(FormBodyTest, KeepsOrderRepeatsAndTellsEmptyFromMissing) {
    // The body is split at "&" before the escapes are decoded, so "%26" stays inside its value:
    // "x+y%26z" becomes "x y&z". The fifth field has an empty name and is kept.
    auto fields = backend::ParseFormBody("a=1&b=&c&a=x+y%26z&=v");
    ASSERT_TRUE(fields);
    ASSERT_EQ(fields->size(), 5u);
    EXPECT_EQ((*fields)[1].name, "b");
    EXPECT_TRUE((*fields)[1].hasValue);
    EXPECT_EQ((*fields)[2].name, "c");
    EXPECT_FALSE((*fields)[2].hasValue);
    EXPECT_EQ((*fields)[3].value, "x y&z");
    // Of repeated names the last one wins: "a" gives "x y&z", not "1".
    EXPECT_EQ(backend::FieldValue(*fields, "a"), "x y&z");
    EXPECT_FALSE(backend::FieldValue(*fields, "d"));
    // An escape with a digit that is not hexadecimal, or one cut short, refuses the whole body. An
    // empty body is valid and has no fields.
    EXPECT_FALSE(backend::ParseFormBody("a=%G1"));
    EXPECT_FALSE(backend::ParseFormBody("a=%4"));
    EXPECT_TRUE(backend::ParseFormBody("")->empty());
}

}  // namespace

namespace {

// A stop that comes right after the start, before the listener thread has
// reached its accept loop, still ends; and a started backend answers.
TEST(LocalBackendLifeTest, StartsAndStopsAHundredTimes) {
    plat::World world;
    world.MakeCurrent();
    for (int i = 0; i < 100; ++i) {
        SCOPED_TRACE(i);
        backend::LocalBackendOptions options;
        options.token = testing_support::kTestToken;
        backend::LocalBackend server(options);
        std::string error;
        ASSERT_TRUE(server.Start(&error)) << error;
        // Every tenth round, from i = 9 to i = 99, makes a request. The other ninety stop at once
        // after the start, which is the timing this test is after.
        if (i % 10 == 9) {
            server.SetDonors("Thanks!");
            auto request = world.State<plat::web::HttpClient>().Get(server.Origin() + "/donors.php");
            ASSERT_TRUE(testing_support::StepUntil(world, [&] { return request->Done(); }));
            EXPECT_EQ(request->Text(), "Thanks!");
        }
        // Has to return by itself: a stop that the listener missed would hang the test here.
        server.Stop();
    }
}

}  // namespace

namespace {

TEST_F(BackendFlowsTest, DiscordRegistrationLogsInByDeviceAndConnectsIt) {
    auto registerDiscord = [&](const std::string& id, const std::string& name, const std::string& device) {
        return Post("/id/register-discord.php", {{"game_name", "VayleTest"},
                                                 {"id", id},
                                                 {"username", name},
                                                 {"device_id", device},
                                                 {"password", "P-DISCORD"},
                                                 {"device_model", testing_support::kTestModel}});
    };
    // No account has this device yet, so the same call fails now and succeeds after the
    // registration.
    EXPECT_EQ(Post("/id/check-discord-code.php", {{"device_id", "H-ADA"}}), "Device ID is wrong!");
    EXPECT_EQ(registerDiscord("ID-ADA", "Ada_x9Zq", "H-ADA"), "Success!");
    // Another id and device, so the name alone clashes, in spite of the different case.
    EXPECT_EQ(registerDiscord("ID-ADA2", "ada_X9ZQ", "H-ADA2"), "Username already exists!");
    // A "|" in a name would shift the fields of every record that carries it; the refusal uses the
    // text for banned names.
    EXPECT_EQ(registerDiscord("ID-BAD", "Ada|x", "H-BAD"), "Username was banned!");

    // 24 characters are exactly "Success!|ID-ADA|Ada_x9Zq", so the rest of the record is left out
    // of the comparison.
    EXPECT_EQ(Post("/id/auto-login.php", {{"game_name", "VayleTest"}, {"device_id", "H-ADA"}}).substr(0, 24),
              "Success!|ID-ADA|Ada_x9Zq");
    EXPECT_EQ(Post("/id/check-discord-code.php", {{"device_id", "H-ADA"}}), "Success!");
    // An empty device id must match no account, even with a registered one present.
    EXPECT_EQ(Post("/id/check-discord-code.php", {{"device_id", ""}}), "Device ID is wrong!");
}

}  // namespace
