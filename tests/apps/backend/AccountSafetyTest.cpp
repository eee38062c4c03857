// The local backend against a hostile client: ids taken from other players,
// guessed passwords and codes, names that are not what they look like, and
// connections that try to hold the server.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sqlite3.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "apps/backend/BackendFixture.h"

namespace {

using backend::Account;
using testing_support::BackendTest;

// A raw TCP connection to a loopback port.
class RawConnection {
public:
    // A refused or failed connect is not fatal here: it only leaves `connected` false, and the
    // destructor closes the descriptor either way. A test that depends on the connection has to
    // check the flag itself.
    explicit RawConnection(int port) {
        fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = htons(static_cast<uint16_t>(port));
        connected = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    }
    ~RawConnection() { ::close(fd); }
    // MSG_NOSIGNAL turns a write to a connection the server has already closed into an error
    // return; without it SIGPIPE would end the whole test program. The result is dropped, so
    // callers judge a send by what comes back.
    void Send(std::string_view bytes) { (void)::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL); }
    // Everything until the server closes, or what came within `limit`.
    std::string ReadUntilClosed(std::chrono::milliseconds limit) {
        std::string out;
        const auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            pollfd p{fd, POLLIN, 0};
            // The short wait of 20 ms brings the loop back to its deadline check even when the
            // server sends nothing, so `limit` is overrun by little more than one such wait.
            if (::poll(&p, 1, 20) <= 0) continue;
            char buffer[4096];
            ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            // Zero is an orderly close and a negative result an error such as a reset; both count
            // as closed by the server.
            if (n <= 0) {
                closedByServer = true;
                break;
            }
            out.append(buffer, static_cast<size_t>(n));
        }
        return out;
    }
    bool connected = false;
    // Set by ReadUntilClosed alone. It stays false when the limit ran out first, which tells a
    // closed connection from a silent one.
    bool closedByServer = false;

private:
    int fd = -1;
};

// Each test gets its own backend, clock and client world from BackendTest. The helpers derive
// passwords and devices from the name or id, so a test can work out the credentials of any account
// it made.
class AccountSafetyTest : public BackendTest {
protected:
    // Seeded("ID-BOB", "Bob") can log in with "hash-Bob" and owns the device "device-Bob". The
    // account is read back from the server, and the name must exist by then because the result is
    // dereferenced unchecked.
    Account Seeded(const std::string& id, const std::string& name, std::string rank = "0") {
        Account a;
        a.id = id;
        a.username = name;
        a.password = "hash-" + name;
        a.email = name + "@example.invalid";
        a.rank = std::move(rank);
        a.equipped = "https://models.example/" + name + ".glb";
        EXPECT_TRUE(server->Seed(a, {"device-" + name}));
        return *server->AccountNamed(name);
    }
    // The device here is "dev-" plus the name, not the seeded "device-" one, so these logins come
    // from a device the account was not seeded with.
    std::string Login(const std::string& name, const std::string& password) {
        return Post("/id/login.php", {{"game_name", "VayleTest"},
                                      {"username", name},
                                      {"device_id", "dev-" + name},
                                      {"password", password},
                                      {"device_model", testing_support::kTestModel},
                                      {"platform", "LinuxPlayer"}});
    }
    std::string Register(const std::string& id, const std::string& name, const std::string& password) {
        return Post("/id/register.php", {{"game_name", "VayleTest"},
                                         {"id", id},
                                         {"username", name},
                                         {"device_id", "H-" + id},
                                         {"password", password},
                                         {"device_model", testing_support::kTestModel},
                                         {"platform", "LinuxPlayer"}});
    }
    // The whole row as the store keeps it, to see that nothing changed.
    std::string Row(const std::string& name) {
        auto a = server->AccountNamed(name);
        if (!a) return "<none>";
        return a->username + "|" + a->password + "|" + a->email + "|" + std::to_string(a->profilePicture) + "|" +
               a->rank + "|" + a->ban + "|" + std::to_string(a->lastEditTime) + "|" + a->code;
    }
};

// Every endpoint that changes an account and carries the device checks that
// the device is one that logged in to it: the id alone, read off another
// player, changes nothing and tells nothing.
TEST_F(AccountSafetyTest, AnAccountIdFromAForeignDeviceChangesNothing) {
    // The account meets the other conditions of the requests below: 12000000 points are more than
    // the ten million an upgrade needs, and the "Bad Username" ban is the one an appeal accepts.
    // That leaves the device as the reason for a refusal.
    Seeded("ID-VICTIM", "Victim", "12000000");
    server->Ban("Victim", "Bad Username");
    // Taken after the ban, so the ban text is part of what must stay the same.
    const std::string before = Row("Victim");
    // In each entry device_id is the second field; the loop relies on that position when it
    // replaces the device for logout.
    struct Case {
        const char* path;
        std::vector<std::pair<std::string, std::string>> fields;
    } cases[] = {
        {"/id/edit.php",
         {{"id", "ID-VICTIM"}, {"device_id", "H-ATTACKER"}, {"username", "Taken"}, {"profile_picture", "4"},
          {"password", "attacker"}, {"email", "a@example.invalid"}, {"game_name", "VayleTest"}}},
        {"/id/edit-pfp.php", {{"id", "ID-VICTIM"}, {"device_id", "H-ATTACKER"}, {"profile_picture", "5"}}},
        {"/id/upgrade-to-pro.php", {{"id", "ID-VICTIM"}, {"device_id", "H-ATTACKER"}, {"game_name", "VayleTest"}}},
        {"/id/rememberme.php", {{"id", "ID-VICTIM"}, {"device_id", "H-ATTACKER"}}},
        {"/id/logout.php", {{"id", "ID-VICTIM"}, {"device_id", "device-Victim"}}},  // kept below
        {"/id/appeal-start.php",
         {{"id", "ID-VICTIM"}, {"device_id", "H-ATTACKER"}, {"username", "Renamed"}, {"old_username", "Victim"}}},
    };
    for (auto& c : cases) {
        // The table's logout entry names the owner's device, which would be let through. It is
        // swapped for the foreign one before the form is sent.
        if (std::string_view(c.path) == "/id/logout.php") c.fields[1].second = "H-ATTACKER";
        const std::string reply = Post(c.path, c.fields);
        // A foreign device gets the words used for an unknown name, so the reply does not confirm
        // that the id exists.
        EXPECT_EQ(reply, "Username does not exist!") << c.path;
        EXPECT_EQ(Row("Victim"), before) << c.path;
    }
    // The refused remember-me must not have added the foreign device, and the refused logout must
    // not have removed the owner's.
    EXPECT_FALSE(server->KnowsDevice("ID-VICTIM", "H-ATTACKER"));
    EXPECT_TRUE(server->KnowsDevice("ID-VICTIM", "device-Victim"));
    EXPECT_EQ(Post("/id/auto-login.php", {{"game_name", "VayleTest"}, {"device_id", "H-ATTACKER"}}),
              "Device ID does not exist!");
    // The owner's own device still may.
    EXPECT_TRUE(Post("/id/edit-pfp.php", {{"id", "ID-VICTIM"}, {"device_id", "device-Victim"}, {"profile_picture", "5"}})
                    .starts_with("Success!|ID-VICTIM|"));
}

// Players are shown to each other by public id, while the account id stays between a player and
// the server. The three account ids share the prefix "ID-SECRET", so one search of the gallery
// reply covers them all.
TEST_F(AccountSafetyTest, NoReplyAboutOtherPlayersCarriesTheirAccountIds) {
    Seeded("ID-SECRET-ADMIN", "Admin", "A");
    Seeded("ID-SECRET-AMY", "Amy");
    Seeded("ID-SECRET-BOB", "Bob");
    const std::string amy = server->AccountNamed("Amy")->publicId;
    EXPECT_EQ(amy.size(), 32u);
    EXPECT_NE(amy, server->AccountNamed("Bob")->publicId);
    // The liker is named by account id and the likee by public id; the two are not
    // interchangeable.
    EXPECT_EQ(Post("/id/like-dislike.php",
                   {{"platform", "Ostrial_The_Vayle_Avatar_Likes"}, {"liker", "ID-SECRET-BOB"}, {"likee", amy}}),
              "Success!");
    // An account id where a public id belongs is no one.
    EXPECT_EQ(Post("/id/like-dislike.php", {{"platform", "Ostrial_The_Vayle_Avatar_Likes"},
                                            {"liker", "ID-SECRET-BOB"},
                                            {"likee", "ID-SECRET-AMY"}}),
              "Like refused!");
    const std::string gallery =
        Post("/vayle/avatar-showcase.php", {{"id", "ID-SECRET-BOB"}, {"page", "1"}, {"commentary", "no"}, {"myfavs", "no"}});
    // Asserted before the search for leaked ids, since an error text or an empty reply would pass
    // that search without proving anything. The head holds Amy's public id, liked by Bob, and the
    // count of three players.
    ASSERT_TRUE(gallery.starts_with("Success!," + amy + "~3~")) << gallery;
    EXPECT_EQ(gallery.find("ID-SECRET"), std::string::npos) << gallery;
}

// The store keeps each password sealed with a salt of its own: one password
// on two accounts looks different twice, and what is stored does not log in.
TEST_F(AccountSafetyTest, StoredPasswordsAreSealedPerAccount) {
    // Both accounts register with this same text, so a difference between the stored values must
    // come from the server.
    const std::string sent = "$2a$04$TestSaltForPasswordsBeOnePasswordForEveryoneXXXXXXXXX";
    ASSERT_EQ(Register("ID-ONE", "One", sent), "Success!");
    ASSERT_EQ(Register("ID-TWO", "Two", sent), "Success!");
    const std::string one = server->AccountNamed("One")->password;
    const std::string two = server->AccountNamed("Two")->password;
    // "$2b$10$" is the head of a bcrypt hash with cost 10, and a bcrypt hash carries its salt
    // within it.
    EXPECT_TRUE(one.starts_with("$2b$10$")) << one;
    EXPECT_NE(one, two);
    EXPECT_EQ(one.find(sent), std::string::npos);
    EXPECT_TRUE(Login("One", sent).starts_with("Success!|ID-ONE|"));
    // Sending the stored value as the password counts as an ordinary wrong guess, the first one
    // for this account.
    EXPECT_EQ(Login("Two", two), "Password is incorrect!:1");
}

// A database of the release before, with its passwords as the client sent
// them, is sealed when the backend opens it and still logs everyone in.
TEST(BackendUpgrade, AnOlderDatabaseIsSealedInPlace) {
    // The process id in the name keeps test runs going on at the same time out of each other's
    // database.
    const auto dir = std::filesystem::temp_directory_path() / ("vayle-upgrade-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "old.db").string();
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
        // This table has no column for a public id, yet the opened account must have one of 32
        // characters. The INSERT names no columns, so its values have to follow the order of the
        // table; the NULL lets SQLite number the row.
        const char* sql =
            "CREATE TABLE accounts (seq INTEGER PRIMARY KEY AUTOINCREMENT, id TEXT NOT NULL UNIQUE, username TEXT "
            "NOT NULL UNIQUE COLLATE NOCASE, password TEXT NOT NULL, email TEXT NOT NULL, profile_picture INTEGER NOT "
            "NULL, ban TEXT NOT NULL, edit_date TEXT NOT NULL, creation_date TEXT NOT NULL, rank TEXT NOT NULL, chips "
            "INTEGER NOT NULL, bought TEXT NOT NULL, equipped TEXT NOT NULL, is_mod INTEGER NOT NULL, rules_read "
            "INTEGER NOT NULL, next_level TEXT NOT NULL, skin_unlocks TEXT NOT NULL, emotes TEXT NOT NULL, inventory "
            "TEXT NOT NULL, failed_tries INTEGER NOT NULL, logged_out INTEGER NOT NULL, comment TEXT NOT NULL, "
            "last_edit_time INTEGER NOT NULL, code TEXT NOT NULL, code_time INTEGER NOT NULL, code_email TEXT NOT "
            "NULL, reset_verified_time INTEGER NOT NULL);"
            "INSERT INTO accounts VALUES (NULL, 'ID-OLD', 'Old', 'plain-client-hash', '', 1, '', '2025-01-01', "
            "'2025-01-01', '0', 5, '', '', 0, 0, 'Scenes/Levels/Level 0', '', '&', '100&0&0&0&0&100', 0, 0, '', 0, "
            "'', 0, '', 0);";
        ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK);
        // Closed before the backend starts, so that it opens the file with no other connection on
        // it.
        sqlite3_close(db);
    }
    backend::LocalBackendOptions options;
    options.database = path;
    std::string error;
    auto server = testing_support::StartLocalBackend(&error, options);
    ASSERT_TRUE(server) << error;
    auto old = server->AccountNamed("Old");
    ASSERT_TRUE(old);
    EXPECT_TRUE(old->password.starts_with("$2b$10$"));
    EXPECT_EQ(old->publicId.size(), 32u);
    // The client still sends the old text, so that text must match the sealed form.
    EXPECT_TRUE(server->PasswordIs("Old", "plain-client-hash"));
    // The database and its journals are the owner's alone.
    for (const char* suffix : {"", "-wal", "-shm"}) {
        // SQLite keeps the -wal and -shm files while a database in WAL mode is open and normally
        // removes them at the last close, so this check has to come before the backend stops.
        struct stat st {};
        ASSERT_EQ(::stat((path + suffix).c_str(), &st), 0) << suffix;
        EXPECT_EQ(st.st_mode & 0777, 0600u) << suffix;
    }
    testing_support::StopLocalBackend(server);
    std::filesystem::remove_all(dir);
}

TEST_F(AccountSafetyTest, EightWrongPasswordsLockForAQuarterOfAnHour) {
    Seeded("ID-BOB", "Bob");
    // The eighth wrong guess still answers with its count. The lock shows at the next attempt,
    // even with the right password.
    for (int n = 1; n <= 8; ++n) EXPECT_EQ(Login("Bob", "wrong"), "Password is incorrect!:" + std::to_string(n));
    EXPECT_EQ(Login("Bob", "hash-Bob"), "Account is pass locked!");
    // 899 seconds after the lock the account is still shut; one more second makes 900 and it
    // opens. The failed tries then start again from 1.
    now += 15 * 60 - 1;
    EXPECT_EQ(Login("Bob", "hash-Bob"), "Account is pass locked!");
    now += 1;
    EXPECT_TRUE(Login("Bob", "hash-Bob").starts_with("Success!|ID-BOB|"));
    EXPECT_EQ(Login("Bob", "wrong"), "Password is incorrect!:1");
}

// One address guessing across many accounts is stopped before any account
// locks, and the right password from it waits out the window too.
TEST_F(AccountSafetyTest, WrongPasswordsAreLimitedPerAddress) {
    // Six rounds over six accounts make 36 wrong guesses but just six per account, below the eight
    // that lock one. Refusals therefore come from the address limit.
    for (int i = 0; i < 6; ++i) Seeded("ID-" + std::to_string(i), "User" + std::to_string(i));
    int refused = 0;
    for (int round = 0; round < 6; ++round)
        for (int i = 0; i < 6; ++i)
            if (Login("User" + std::to_string(i), "guess") == "Account is pass locked!") ++refused;
    // The address gets exactly `allowed` guesses answered as wrong passwords; the rest of the 36
    // are refused.
    EXPECT_EQ(refused, 36 - backend::BackendLogic::kWrongPasswordsPerAddress.allowed);
    EXPECT_EQ(Login("User0", "hash-User0"), "Account is pass locked!");
    now += backend::BackendLogic::kWrongPasswordsPerAddress.windowSeconds;
    EXPECT_TRUE(Login("User0", "hash-User0").starts_with("Success!|ID-0|"));
}

TEST_F(AccountSafetyTest, AResetCodeTakesFewGuesses) {
    Seeded("ID-BOB", "Bob");
    ASSERT_EQ(Post("/id/check-email.php", {{"username", "Bob"}, {"email", "Bob@example.invalid"}}), "Success!");
    const std::string code = *server->ResetCode("Bob");
    // "false" in the email field marks a password reset; confirming a new address sends that
    // address there instead.
    auto check = [&](const std::string& guess) {
        return Post("/id/check-reset-code.php", {{"username", "Bob"}, {"code", guess}, {"email", "false"}});
    };
    // The guess has seven characters, as a real code does. The last permitted guess gets the same
    // reply as the first, so nothing tells the client that the code is now spent.
    for (int i = 0; i < backend::BackendLogic::kCodeGuesses; ++i) EXPECT_EQ(check("WRONG00"), "Code does not match!");
    // The code is spent: even the right one no longer works.
    EXPECT_EQ(check(code), "Code does not match!");
    EXPECT_FALSE(server->ResetCode("Bob"));
}

// Names that are not what they look like are refused at registration and at
// a rename, with the same text as a banned name.
TEST_F(AccountSafetyTest, UserNamesMustBePlainVisibleUtf8) {
    Seeded("ID-BOB", "Bob");
    // The first six entries are not valid UTF-8: C0 AF would decode to 2F, the slash, and F4 90 80
    // 80 to 110000 hex. The other eight are valid but hold characters that are invisible, control
    // the text or turn its direction.
    const char* refused[] = {
        "Bad\xC3",              // cut short
        "Bad\xC0\xAF",          // overlong "/"
        "Bad\xE0\x80\xAF",      // overlong, three bytes
        "Bad\xED\xA0\x80",      // a surrogate
        "Bad\xF4\x90\x80\x80",  // past U+10FFFF
        "Bad\xFF",              // never a UTF-8 byte
        "Bad\xE2\x80\x8B" "x",  // zero-width space
        "Bad\xE2\x80\x8D" "x",  // zero-width joiner
        "Bad\xEF\xBB\xBF",      // byte-order mark
        "Bad\xE2\x80\xAE" "x",  // right-to-left override
        "Bad\x01x",             // a control character
        "Bad\x7F",              // delete
        "Bad\xC2\x85",          // a C1 control
        "Bad\xC2\xAD" "x",      // soft hyphen
    };
    // A fresh id for each registration, so that a refusal cannot come from an id already in use.
    int n = 0;
    for (const char* name : refused) {
        SCOPED_TRACE(testing::PrintToString(std::string(name)));
        EXPECT_EQ(Post("/id/check-username.php", {{"username", name}}), "Username was banned!");
        EXPECT_EQ(Register("ID-BAD-" + std::to_string(n++), name, "pw"), "Username was banned!");
        // The rename comes from Bob's own device and leaves the other fields empty, so the name is
        // all there is to refuse.
        EXPECT_EQ(Post("/id/edit.php", {{"id", "ID-BOB"},
                                        {"device_id", "device-Bob"},
                                        {"username", name},
                                        {"profile_picture", ""},
                                        {"password", ""},
                                        {"email", ""},
                                        {"game_name", "VayleTest"}}),
                  "Username was banned!");
    }
    EXPECT_EQ(server->AccountNamed("Bob")->username, "Bob");
    for (const char* name : {"Zo\xC3\xAB", "\xE6\x97\xA5\xE6\x9C\xAC", "Emoji\xF0\x9F\x98\x80"})
        EXPECT_EQ(Post("/id/check-username.php", {{"username", name}}), "Success!") << name;
}

// ---- the server's own bounds ----

std::string RawPost(int port, const std::string& path, const std::string& body) {
    // Goes around the web client so that the status line can be read as sent. A failed connection
    // gives an empty string, which fails the callers' starts_with checks.
    RawConnection c(port);
    c.Send("POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/x-www-form-urlencoded\r\n"
           "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
    return c.ReadUntilClosed(std::chrono::seconds(10));
}

TEST(BackendBounds, BodiesAreCappedAndRequestsLimitedPerAddress) {
    backend::LocalBackendOptions options;
    options.record = false;
    options.maxBodyBytes = 1024;
    options.requestsPerMinutePerAddress = 5;
    std::string error;
    auto server = testing_support::StartLocalBackend(&error, options);
    ASSERT_TRUE(server) << error;
    const std::string form = "username=Bob&token=" + std::string("x");
    // 4096 bytes against a cap of 1024. This refused request does not use up the allowance: five
    // more are answered before the sixth gets 429.
    EXPECT_TRUE(RawPost(server->Port(), "/id/check-username.php", std::string(4096, 'a')).starts_with("HTTP/1.1 413"));
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(RawPost(server->Port(), "/id/check-username.php", form).starts_with("HTTP/1.1 200")) << i;
    EXPECT_TRUE(RawPost(server->Port(), "/id/check-username.php", form).starts_with("HTTP/1.1 429"));
    // Without the recorder nothing of the requests is kept.
    EXPECT_TRUE(server->Requests().empty());
    server->Stop();
}

// Clients that send their requests a line at a time hold a worker each
// until the deadline, and never the others.
TEST(BackendBounds, ASlowClientHoldsNoOneUp) {
    backend::LocalBackendOptions options;
    options.requestDeadline = std::chrono::milliseconds(1500);
    std::string error;
    auto server = testing_support::StartLocalBackend(&error, options);
    ASSERT_TRUE(server) << error;
    // The pointers keep the four sockets open until the test ends; a destroyed RawConnection would
    // close its own and free the worker early.
    std::vector<std::unique_ptr<RawConnection>> slow;
    for (int i = 0; i < 4; ++i) {
        slow.push_back(std::make_unique<RawConnection>(server->Port()));
        ASSERT_TRUE(slow.back()->connected);
        // The blank line that ends a request head is left out, so the server goes on waiting for
        // the rest.
        slow.back()->Send("POST /id/check-username.php HTTP/1.1\r\nHost: x\r\n");
    }
    EXPECT_TRUE(RawPost(server->Port(), "/files/none", "").starts_with("HTTP/1.1"));
    for (auto& c : slow) {
        // Ten seconds is far beyond the deadline of 1.5, so a close seen here is the server's
        // doing and not the limit running out.
        c->ReadUntilClosed(std::chrono::seconds(10));
        EXPECT_TRUE(c->closedByServer);
    }
    server->Stop();
}

TEST(BackendBounds, ASecondBackendOnATakenPortRefusesToStart) {
    std::string error;
    auto first = testing_support::StartLocalBackend(&error);
    ASSERT_TRUE(first) << error;
    backend::LocalBackendOptions options;
    options.port = first->Port();
    auto second = testing_support::StartLocalBackend(&error, options);
    // A failed start gives a null pointer and puts the reason in `error`, here the system's own
    // text for an address in use. Only the first backend is left to stop.
    EXPECT_FALSE(second);
    EXPECT_NE(error.find("Address already in use"), std::string::npos) << error;
    first->Stop();
}

}  // namespace
