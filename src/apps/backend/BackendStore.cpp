#include "apps/backend/BackendStore.h"

#include <sqlite3.h>

namespace backend {

namespace {

// One prepared statement, finalised on scope exit.
class Statement {
public:
    Statement(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr); }
    ~Statement() { sqlite3_finalize(stmt); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    Statement& Bind(int index, std::string_view text) {
        sqlite3_bind_text(stmt, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Statement& Bind(int index, int64_t value) {
        sqlite3_bind_int64(stmt, index, value);
        return *this;
    }
    bool Row() { return stmt && sqlite3_step(stmt) == SQLITE_ROW; }
    bool Run() {
        if (!stmt) return false;
        int rc = sqlite3_step(stmt);
        return rc == SQLITE_DONE || rc == SQLITE_ROW;
    }
    std::string Text(int column) {
        auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
        return p ? std::string(p, static_cast<size_t>(sqlite3_column_bytes(stmt, column))) : std::string();
    }
    int64_t Int(int column) { return sqlite3_column_int64(stmt, column); }

private:
    sqlite3_stmt* stmt = nullptr;
};

constexpr const char* kAccountColumns =
    "id, username, password, email, profile_picture, ban, edit_date, creation_date, rank, chips, bought, "
    "equipped, is_mod, rules_read, next_level, skin_unlocks, emotes, inventory, failed_tries, logged_out, "
    "comment, last_edit_time, code, code_time, code_email, reset_verified_time, seq";

Account ReadAccount(Statement& s) {
    Account a;
    a.id = s.Text(0);
    a.username = s.Text(1);
    a.password = s.Text(2);
    a.email = s.Text(3);
    a.profilePicture = static_cast<int32_t>(s.Int(4));
    a.ban = s.Text(5);
    a.editDate = s.Text(6);
    a.creationDate = s.Text(7);
    a.rank = s.Text(8);
    a.chips = static_cast<int32_t>(s.Int(9));
    a.bought = s.Text(10);
    a.equipped = s.Text(11);
    a.isMod = s.Int(12) != 0;
    a.rulesRead = s.Int(13) != 0;
    a.nextLevel = s.Text(14);
    a.skinUnlocks = s.Text(15);
    a.emotes = s.Text(16);
    a.inventory = s.Text(17);
    a.failedTries = static_cast<int32_t>(s.Int(18));
    a.loggedOut = s.Int(19) != 0;
    a.comment = s.Text(20);
    a.lastEditTime = s.Int(21);
    a.code = s.Text(22);
    a.codeTime = s.Int(23);
    a.codeEmail = s.Text(24);
    a.resetVerifiedTime = s.Int(25);
    a.seq = s.Int(26);
    return a;
}

// Binds columns 1..26 (everything but seq) in kAccountColumns order.
void BindAccount(Statement& s, const Account& a) {
    s.Bind(1, a.id)
        .Bind(2, a.username)
        .Bind(3, a.password)
        .Bind(4, a.email)
        .Bind(5, int64_t{a.profilePicture})
        .Bind(6, a.ban)
        .Bind(7, a.editDate)
        .Bind(8, a.creationDate)
        .Bind(9, a.rank)
        .Bind(10, int64_t{a.chips})
        .Bind(11, a.bought)
        .Bind(12, a.equipped)
        .Bind(13, int64_t{a.isMod})
        .Bind(14, int64_t{a.rulesRead})
        .Bind(15, a.nextLevel)
        .Bind(16, a.skinUnlocks)
        .Bind(17, a.emotes)
        .Bind(18, a.inventory)
        .Bind(19, int64_t{a.failedTries})
        .Bind(20, int64_t{a.loggedOut})
        .Bind(21, a.comment)
        .Bind(22, a.lastEditTime)
        .Bind(23, a.code)
        .Bind(24, a.codeTime)
        .Bind(25, a.codeEmail)
        .Bind(26, a.resetVerifiedTime);
}

}  // namespace

BackendStore::~BackendStore() {
    if (db) sqlite3_close(db);
}

bool BackendStore::Exec(const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

bool BackendStore::Open(const std::string& path, std::string* error) {
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) {
        if (error) *error = db ? sqlite3_errmsg(db) : "cannot open the database";
        return false;
    }
    const char* schema = R"(
        PRAGMA journal_mode = WAL;
        CREATE TABLE IF NOT EXISTS accounts (
            seq INTEGER PRIMARY KEY AUTOINCREMENT,
            id TEXT NOT NULL UNIQUE,
            username TEXT NOT NULL UNIQUE COLLATE NOCASE,
            password TEXT NOT NULL, email TEXT NOT NULL, profile_picture INTEGER NOT NULL,
            ban TEXT NOT NULL, edit_date TEXT NOT NULL, creation_date TEXT NOT NULL,
            rank TEXT NOT NULL, chips INTEGER NOT NULL, bought TEXT NOT NULL, equipped TEXT NOT NULL,
            is_mod INTEGER NOT NULL, rules_read INTEGER NOT NULL, next_level TEXT NOT NULL,
            skin_unlocks TEXT NOT NULL, emotes TEXT NOT NULL, inventory TEXT NOT NULL,
            failed_tries INTEGER NOT NULL, logged_out INTEGER NOT NULL, comment TEXT NOT NULL,
            last_edit_time INTEGER NOT NULL, code TEXT NOT NULL, code_time INTEGER NOT NULL,
            code_email TEXT NOT NULL, reset_verified_time INTEGER NOT NULL);
        CREATE TABLE IF NOT EXISTS devices (account_id TEXT NOT NULL, device TEXT NOT NULL,
            seen INTEGER NOT NULL, PRIMARY KEY (account_id, device));
        CREATE TABLE IF NOT EXISTS likes (liker TEXT NOT NULL, likee TEXT NOT NULL, PRIMARY KEY (liker, likee));
        CREATE TABLE IF NOT EXISTS banned_names (name TEXT PRIMARY KEY COLLATE NOCASE);
        CREATE TABLE IF NOT EXISTS reports (seq INTEGER PRIMARY KEY AUTOINCREMENT, reporter TEXT, suspect TEXT,
            for_what TEXT, game_name TEXT, time INTEGER);
        CREATE TABLE IF NOT EXISTS files (name TEXT PRIMARY KEY, text TEXT NOT NULL);
        CREATE TABLE IF NOT EXISTS catalogue (name TEXT PRIMARY KEY, price INTEGER NOT NULL, rank TEXT NOT NULL);
    )";
    if (!Exec(schema)) {
        if (error) *error = sqlite3_errmsg(db);
        return false;
    }
    return true;
}

std::optional<Account> BackendStore::ById(std::string_view id) {
    Statement s(db, (std::string("SELECT ") + kAccountColumns + " FROM accounts WHERE id = ?1").c_str());
    s.Bind(1, id);
    if (!s.Row()) return std::nullopt;
    return ReadAccount(s);
}

std::optional<Account> BackendStore::ByName(std::string_view username) {
    Statement s(db, (std::string("SELECT ") + kAccountColumns + " FROM accounts WHERE username = ?1").c_str());
    s.Bind(1, username);
    if (!s.Row()) return std::nullopt;
    return ReadAccount(s);
}

std::optional<Account> BackendStore::ByEmail(std::string_view email) {
    if (email.empty()) return std::nullopt;
    Statement s(db,
                (std::string("SELECT ") + kAccountColumns + " FROM accounts WHERE email = ?1 COLLATE NOCASE").c_str());
    s.Bind(1, email);
    if (!s.Row()) return std::nullopt;
    return ReadAccount(s);
}

std::optional<Account> BackendStore::ByDevice(std::string_view device) {
    Statement s(db, "SELECT account_id FROM devices WHERE device = ?1 ORDER BY seen DESC LIMIT 1");
    s.Bind(1, device);
    if (!s.Row()) return std::nullopt;
    return ById(s.Text(0));
}

std::vector<Account> BackendStore::AllInCreationOrder() {
    std::vector<Account> out;
    Statement s(db, (std::string("SELECT ") + kAccountColumns + " FROM accounts ORDER BY seq").c_str());
    while (s.Row()) out.push_back(ReadAccount(s));
    return out;
}

bool BackendStore::Insert(Account& account) {
    Statement s(db, (std::string("INSERT INTO accounts (") + kAccountColumns +
                     ") VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17, ?18, "
                     "?19, ?20, ?21, ?22, ?23, ?24, ?25, ?26, NULL)")
                        .c_str());
    BindAccount(s, account);
    if (!s.Run()) return false;
    account.seq = sqlite3_last_insert_rowid(db);
    return true;
}

bool BackendStore::Update(const Account& a) {
    Statement s(db,
                "UPDATE accounts SET id = ?1, username = ?2, password = ?3, email = ?4, profile_picture = ?5, "
                "ban = ?6, edit_date = ?7, creation_date = ?8, rank = ?9, chips = ?10, bought = ?11, "
                "equipped = ?12, is_mod = ?13, rules_read = ?14, next_level = ?15, skin_unlocks = ?16, "
                "emotes = ?17, inventory = ?18, failed_tries = ?19, logged_out = ?20, comment = ?21, "
                "last_edit_time = ?22, code = ?23, code_time = ?24, code_email = ?25, "
                "reset_verified_time = ?26 WHERE seq = ?27");
    BindAccount(s, a);
    s.Bind(27, a.seq);
    return s.Run() && sqlite3_changes(db) == 1;
}

void BackendStore::RememberDevice(std::string_view id, std::string_view device, int64_t now) {
    Statement s(db, "INSERT INTO devices (account_id, device, seen) VALUES (?1, ?2, ?3) "
                    "ON CONFLICT (account_id, device) DO UPDATE SET seen = excluded.seen");
    s.Bind(1, id).Bind(2, device).Bind(3, now).Run();
}

void BackendStore::ForgetDevice(std::string_view id, std::string_view device) {
    Statement s(db, "DELETE FROM devices WHERE account_id = ?1 AND device = ?2");
    s.Bind(1, id).Bind(2, device).Run();
}

bool BackendStore::KnowsDevice(std::string_view id, std::string_view device) {
    Statement s(db, "SELECT 1 FROM devices WHERE account_id = ?1 AND device = ?2");
    s.Bind(1, id).Bind(2, device);
    return s.Row();
}

bool BackendStore::IsNameBanned(std::string_view username) {
    Statement s(db, "SELECT 1 FROM banned_names WHERE name = ?1");
    s.Bind(1, username);
    return s.Row();
}

void BackendStore::BanName(std::string_view username) {
    Statement s(db, "INSERT OR IGNORE INTO banned_names (name) VALUES (?1)");
    s.Bind(1, username).Run();
}

bool BackendStore::ToggleLike(std::string_view liker, std::string_view likee) {
    Statement del(db, "DELETE FROM likes WHERE liker = ?1 AND likee = ?2");
    del.Bind(1, liker).Bind(2, likee).Run();
    if (sqlite3_changes(db) > 0) return false;
    Statement add(db, "INSERT INTO likes (liker, likee) VALUES (?1, ?2)");
    add.Bind(1, liker).Bind(2, likee).Run();
    return true;
}

std::vector<std::string> BackendStore::LikedBy(std::string_view liker) {
    std::vector<std::string> out;
    Statement s(db, "SELECT likee FROM likes WHERE liker = ?1 ORDER BY rowid");
    s.Bind(1, liker);
    while (s.Row()) out.push_back(s.Text(0));
    return out;
}

int64_t BackendStore::LikeCount(std::string_view likee) {
    Statement s(db, "SELECT COUNT(*) FROM likes WHERE likee = ?1");
    s.Bind(1, likee);
    return s.Row() ? s.Int(0) : 0;
}

void BackendStore::AddReport(std::string_view reporter, std::string_view suspect, std::string_view forWhat,
                             std::string_view gameName, int64_t now) {
    Statement s(db, "INSERT INTO reports (reporter, suspect, for_what, game_name, time) VALUES (?1, ?2, ?3, ?4, ?5)");
    s.Bind(1, reporter).Bind(2, suspect).Bind(3, forWhat).Bind(4, gameName).Bind(5, now).Run();
}

int64_t BackendStore::ReportCount() {
    Statement s(db, "SELECT COUNT(*) FROM reports");
    return s.Row() ? s.Int(0) : 0;
}

void BackendStore::SetFile(std::string_view name, std::string_view text) {
    Statement s(db, "INSERT INTO files (name, text) VALUES (?1, ?2) ON CONFLICT (name) DO UPDATE SET text = excluded.text");
    s.Bind(1, name).Bind(2, text).Run();
}

std::optional<std::string> BackendStore::File(std::string_view name) {
    Statement s(db, "SELECT text FROM files WHERE name = ?1");
    s.Bind(1, name);
    if (!s.Row()) return std::nullopt;
    return s.Text(0);
}

void BackendStore::SetCatalogueItem(std::string_view name, const CatalogueItem& item) {
    Statement s(db, "INSERT INTO catalogue (name, price, rank) VALUES (?1, ?2, ?3) "
                    "ON CONFLICT (name) DO UPDATE SET price = excluded.price, rank = excluded.rank");
    s.Bind(1, name).Bind(2, int64_t{item.price}).Bind(3, item.rank).Run();
}

std::optional<CatalogueItem> BackendStore::CatalogueEntry(std::string_view name) {
    Statement s(db, "SELECT price, rank FROM catalogue WHERE name = ?1");
    s.Bind(1, name);
    if (!s.Row()) return std::nullopt;
    return CatalogueItem{static_cast<int32_t>(s.Int(0)), s.Text(1)};
}

}  // namespace backend
