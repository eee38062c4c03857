/*
 * Keeps the backend's accounts, devices, likes, reports, name bans, stored files and catalogue in
 * one SQLite database. Open must succeed first: it creates missing tables and then has Upgrade
 * bring older account rows up to date. After that each method prepares a short-lived Statement on
 * the shared connection, binds its values and steps it. Account rows pass through a single column
 * list, which also yields their SQL, so a lookup returns a full copy and a change is saved by
 * handing that copy to Update. ToggleLike, Insert and Update read per-connection counters, so no
 * other write may come between their statement and that read.
 */
#include "apps/backend/BackendStore.h"

#include "apps/backend/PasswordStorage.h"
#include "platform/core/Random.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <set>
#include <type_traits>
#include <variant>

namespace backend {

namespace {

// One prepared statement, finalised on scope exit.
class Statement {
public:
    // SQL that fails to prepare leaves stmt null. Row and Run then return false, and finalising
    // null does nothing, so callers see a bad statement as a failed one.
    Statement(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr); }
    ~Statement() { sqlite3_finalize(stmt); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // Parameters count from 1, result columns from 0. SQLITE_TRANSIENT has SQLite copy the text at
    // once, so a temporary may be passed. A view whose data pointer is null binds SQL NULL rather
    // than empty text.
    Statement& Bind(int index, std::string_view text) {
        sqlite3_bind_text(stmt, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Statement& Bind(int index, int64_t value) {
        sqlite3_bind_int64(stmt, index, value);
        return *this;
    }
    // False means either no more rows or an error; the two are not told apart.
    bool Row() { return stmt && sqlite3_step(stmt) == SQLITE_ROW; }
    bool Run() {
        if (!stmt) return false;
        int rc = sqlite3_step(stmt);
        // A statement that yields a row counts as having run too.
        return rc == SQLITE_DONE || rc == SQLITE_ROW;
    }
    std::string Text(int column) {
        // The text is fetched before its byte count, because fetching may convert the value and
        // change its length. SQL NULL becomes an empty string.
        auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
        return p ? std::string(p, static_cast<size_t>(sqlite3_column_bytes(stmt, column))) : std::string();
    }
    int64_t Int(int column) { return sqlite3_column_int64(stmt, column); }

private:
    sqlite3_stmt* stmt = nullptr;
};

// The accounts table, one row per column in the table's order after `seq`:
// the schema, the reads, the inserts and the updates all come from it.
using AccountMember = std::variant<std::string Account::*, int32_t Account::*, int64_t Account::*, bool Account::*>;

// Ties a column's name and declaration to the Account field it is stored in. The variant's
// alternative decides how the value is bound and read.
struct AccountColumn {
    const char* name;
    const char* declaration;  // type and constraints
    AccountMember member;
};

// An entry's position here is its result index, and that plus one is its parameter number. The SQL
// names its columns, so a database whose added columns sit elsewhere in the table still reads
// correctly. A new entry needs NOT NULL with a default, since SQLite cannot otherwise add it to an
// existing table.
const std::vector<AccountColumn>& AccountColumns() {
    static const std::vector<AccountColumn> columns = {
        {"id", "TEXT NOT NULL UNIQUE", &Account::id},
        {"username", "TEXT NOT NULL UNIQUE COLLATE NOCASE", &Account::username},
        {"password", "TEXT NOT NULL", &Account::password},
        {"email", "TEXT NOT NULL", &Account::email},
        {"profile_picture", "INTEGER NOT NULL", &Account::profilePicture},
        {"ban", "TEXT NOT NULL", &Account::ban},
        {"edit_date", "TEXT NOT NULL", &Account::editDate},
        {"creation_date", "TEXT NOT NULL", &Account::creationDate},
        {"rank", "TEXT NOT NULL", &Account::rank},
        {"chips", "INTEGER NOT NULL", &Account::chips},
        {"bought", "TEXT NOT NULL", &Account::bought},
        {"equipped", "TEXT NOT NULL", &Account::equipped},
        {"is_mod", "INTEGER NOT NULL", &Account::isMod},
        {"rules_read", "INTEGER NOT NULL", &Account::rulesRead},
        {"next_level", "TEXT NOT NULL", &Account::nextLevel},
        {"skin_unlocks", "TEXT NOT NULL", &Account::skinUnlocks},
        {"emotes", "TEXT NOT NULL", &Account::emotes},
        {"inventory", "TEXT NOT NULL", &Account::inventory},
        {"failed_tries", "INTEGER NOT NULL", &Account::failedTries},
        {"logged_out", "INTEGER NOT NULL", &Account::loggedOut},
        {"comment", "TEXT NOT NULL", &Account::comment},
        {"last_edit_time", "INTEGER NOT NULL", &Account::lastEditTime},
        {"code", "TEXT NOT NULL", &Account::code},
        {"code_time", "INTEGER NOT NULL", &Account::codeTime},
        {"code_email", "TEXT NOT NULL", &Account::codeEmail},
        {"reset_verified_time", "INTEGER NOT NULL", &Account::resetVerifiedTime},
        // Columns added after the first release carry defaults, so an older
        // database gains them in place (BackendStore::Upgrade).
        {"public_id", "TEXT NOT NULL DEFAULT ''", &Account::publicId},
        {"locked_until", "INTEGER NOT NULL DEFAULT 0", &Account::lockedUntil},
        {"code_tries", "INTEGER NOT NULL DEFAULT 0", &Account::codeTries},
    };
    return columns;
}

// "CREATE TABLE ... accounts (seq ..., id ..., ...)".
std::string AccountsTableSql() {
    // AUTOINCREMENT never hands out a seq twice, even after the newest row is deleted, so ordering
    // by seq is ordering by creation.
    std::string sql = "CREATE TABLE IF NOT EXISTS accounts (seq INTEGER PRIMARY KEY AUTOINCREMENT";
    for (const auto& c : AccountColumns()) sql += std::string(", ") + c.name + " " + c.declaration;
    return sql + ");";
}

// "SELECT id, ..., seq FROM accounts": the columns in table order, seq last.
const std::string& SelectAccountsSql() {
    // Built on first use and kept; lookups append their own WHERE or ORDER BY to it.
    static const std::string sql = [] {
        std::string text = "SELECT ";
        for (const auto& c : AccountColumns()) text += std::string(c.name) + ", ";
        return text + "seq FROM accounts";
    }();
    return sql;
}

const std::string& InsertAccountSql() {
    static const std::string sql = [] {
        std::string names, values;
        for (size_t i = 0; i < AccountColumns().size(); ++i) {
            names += std::string(AccountColumns()[i].name) + ", ";
            // With the 29 columns above this gives ?1 for id up to ?29 for code_tries. The NULL
            // that follows is for seq and makes SQLite assign the next number.
            values += "?" + std::to_string(i + 1) + ", ";
        }
        return "INSERT INTO accounts (" + names + "seq) VALUES (" + values + "NULL)";
    }();
    return sql;
}

// Sets every column from the account; the row is matched by seq, bound last.
const std::string& UpdateAccountSql() {
    static const std::string sql = [] {
        const auto& columns = AccountColumns();
        std::string text = "UPDATE accounts SET ";
        for (size_t i = 0; i < columns.size(); ++i)
            text += std::string(i ? ", " : "") + columns[i].name + " = ?" + std::to_string(i + 1);
        // The seq parameter comes right after the columns: ?30 for 29 of them. Update binds the
        // same computed index.
        return text + " WHERE seq = ?" + std::to_string(columns.size() + 1);
    }();
    return sql;
}

// Expects a row from SelectAccountsSql that has already been stepped to. The visit picks the
// conversion by the field's type: text as it is, bool as non-zero, integers narrowed to the
// field's width.
Account ReadAccount(Statement& s) {
    Account a;
    const auto& columns = AccountColumns();
    for (size_t i = 0; i < columns.size(); ++i) {
        const int column = static_cast<int>(i);
        std::visit(
            [&](auto member) {
                using Value = std::remove_reference_t<decltype(a.*member)>;
                if constexpr (std::is_same_v<Value, std::string>) a.*member = s.Text(column);
                else if constexpr (std::is_same_v<Value, bool>) a.*member = s.Int(column) != 0;
                else a.*member = static_cast<Value>(s.Int(column));
            },
            columns[i].member);
    }
    // seq is selected last, so its zero-based index equals the number of columns.
    a.seq = s.Int(static_cast<int>(columns.size()));
    return a;
}

// Binds every column but seq, from 1 in table order.
void BindAccount(Statement& s, const Account& a) {
    const auto& columns = AccountColumns();
    for (size_t i = 0; i < columns.size(); ++i) {
        const int index = static_cast<int>(i + 1);
        std::visit(
            [&](auto member) {
                using Value = std::remove_cvref_t<decltype(a.*member)>;
                if constexpr (std::is_same_v<Value, std::string>) s.Bind(index, std::string_view(a.*member));
                else s.Bind(index, static_cast<int64_t>(a.*member));
            },
            columns[i].member);
    }
}

// 16 random bytes in hex: a public id no one can guess an account id from.
std::string NewPublicId() {
    std::byte bytes[16];
    plat::SecureRandomBytes(bytes);
    static const char* hex = "0123456789abcdef";
    std::string id;
    for (std::byte b : bytes) {
        // High half first, so byte 0xA7 becomes "a7" and the 16 bytes give 32 characters.
        id += hex[static_cast<unsigned>(b) >> 4];
        id += hex[static_cast<unsigned>(b) & 15];
    }
    return id;
}

// The database file and its journals readable by their owner only. SQLite
// gives the -wal and -shm files the database file's mode when it makes them.
void MakeOwnerOnly(const std::string& path) {
    // These names are not plain file paths, so there is nothing on disk to restrict under them.
    if (path.empty() || path == ":memory:" || path.starts_with("file:")) return;
    // Creating the file here means it never exists with wider permissions. The mode given to open
    // applies only to a new file, hence the fchmod for one already there. This has to come before
    // SQLite opens the database: closing any descriptor of a file drops the process's POSIX locks
    // on it, including SQLite's.
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd >= 0) {
        ::fchmod(fd, 0600);
        ::close(fd);
    }
    // Journals left from an earlier run keep their old mode, so they are changed too. A missing
    // one just makes chmod fail, which is ignored.
    for (const char* suffix : {"-wal", "-shm", "-journal"}) ::chmod((path + suffix).c_str(), 0600);
}

}  // namespace

BackendStore::~BackendStore() {
    // sqlite3_close refuses while statements are still open; the ones made here are locals and are
    // finalised before their method returns.
    if (db) sqlite3_close(db);
}

bool BackendStore::Exec(const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

bool BackendStore::Open(const std::string& path, std::string* error) {
    MakeOwnerOnly(path);
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) {
        // A failed open usually still gives a handle, which carries the message and is closed by
        // the destructor. It is null only when SQLite could not allocate one.
        if (error) *error = db ? sqlite3_errmsg(db) : "cannot open the database";
        return false;
    }
    const std::string schema = "PRAGMA journal_mode = WAL;\n" + AccountsTableSql() + R"(
        CREATE TABLE IF NOT EXISTS devices (account_id TEXT NOT NULL, device TEXT NOT NULL,
            seen INTEGER NOT NULL, PRIMARY KEY (account_id, device));
        CREATE TABLE IF NOT EXISTS likes (liker TEXT NOT NULL, likee TEXT NOT NULL, PRIMARY KEY (liker, likee));
        CREATE TABLE IF NOT EXISTS banned_names (name TEXT PRIMARY KEY COLLATE NOCASE);
        CREATE TABLE IF NOT EXISTS reports (seq INTEGER PRIMARY KEY AUTOINCREMENT, reporter TEXT, suspect TEXT,
            for_what TEXT, game_name TEXT, time INTEGER);
        CREATE TABLE IF NOT EXISTS files (name TEXT PRIMARY KEY, text TEXT NOT NULL);
        CREATE TABLE IF NOT EXISTS catalogue (name TEXT PRIMARY KEY, price INTEGER NOT NULL, rank TEXT NOT NULL);
        CREATE TABLE IF NOT EXISTS owner_devices (account_id TEXT NOT NULL, device TEXT NOT NULL,
            PRIMARY KEY (account_id, device));
        CREATE TABLE IF NOT EXISTS sealed_passwords (account_id TEXT PRIMARY KEY);
    )";
    // Upgrade needs the tables to exist. CREATE TABLE IF NOT EXISTS leaves an older accounts table
    // as it was, so its missing columns are left to Upgrade.
    if (!Exec(schema.c_str()) || !Upgrade(error)) {
        // Upgrade's own message is kept; SQLite's last one fills in only when the string is still
        // empty.
        if (error && error->empty()) *error = sqlite3_errmsg(db);
        return false;
    }
    return true;
}

// Brings a database of an older release up to date: the columns it lacks, a
// public id for every account, and every password sealed.
bool BackendStore::Upgrade(std::string* error) {
    std::set<std::string> present;
    {
        // Field 1 of a table_info row is the column's name.
        Statement s(db, "PRAGMA table_info(accounts)");
        while (s.Row()) present.insert(s.Text(1));
    }
    for (const auto& c : AccountColumns()) {
        if (present.contains(c.name)) continue;
        const std::string sql = std::string("ALTER TABLE accounts ADD COLUMN ") + c.name + " " + c.declaration;
        if (!Exec(sql.c_str())) return false;
    }
    // ALTER TABLE cannot add a UNIQUE column, so an index enforces it. Rows that just gained
    // public_id all hold '', and the WHERE leaves those out so they don't collide. It must follow
    // the loop above, which may be what adds the column.
    if (!Exec("CREATE UNIQUE INDEX IF NOT EXISTS accounts_public_id ON accounts (public_id) WHERE public_id != ''"))
        return false;
    // Works on a copied list, so no SELECT is still running while rows are updated. Accounts
    // already up to date cost one lookup and no write.
    for (auto& a : AllInCreationOrder()) {
        bool changed = false;
        if (a.publicId.empty()) {
            a.publicId = NewPublicId();
            changed = true;
        }
        Statement sealed(db, "SELECT 1 FROM sealed_passwords WHERE account_id = ?1");
        sealed.Bind(1, a.id);
        // The marker row is what tells a sealed password from a plain one. Without it, every start
        // would seal the sealed text again and the real password would stop matching.
        if (!sealed.Row()) {
            auto stored = SealPassword(a.password);
            if (!stored) {
                if (error) *error = "cannot seal the stored passwords";
                return false;
            }
            a.password = *stored;
            changed = true;
            Statement mark(db, "INSERT OR IGNORE INTO sealed_passwords (account_id) VALUES (?1)");
            mark.Bind(1, a.id).Run();
        }
        if (changed && !Update(a)) return false;
    }
    return true;
}

// Compares ids exactly, case included. The joined SQL is a temporary that lives until the
// constructor returns, which is long enough because SQLite keeps its own copy.
std::optional<Account> BackendStore::ById(std::string_view id) {
    Statement s(db, (SelectAccountsSql() + " WHERE id = ?1").c_str());
    s.Bind(1, id);
    if (!s.Row()) return std::nullopt;
    return ReadAccount(s);
}

std::optional<Account> BackendStore::ByPublicId(std::string_view publicId) {
    // '' is the column's default, so an empty id could otherwise match an account that has none
    // yet.
    if (publicId.empty()) return std::nullopt;
    Statement s(db, (SelectAccountsSql() + " WHERE public_id = ?1").c_str());
    s.Bind(1, publicId);
    if (!s.Row()) return std::nullopt;
    return ReadAccount(s);
}

// The column's NOCASE collation applies, so "Ann" finds "ANN". It folds ASCII letters only: "É"
// and "é" remain different names.
std::optional<Account> BackendStore::ByName(std::string_view username) {
    Statement s(db, (SelectAccountsSql() + " WHERE username = ?1").c_str());
    s.Bind(1, username);
    if (!s.Row()) return std::nullopt;
    return ReadAccount(s);
}

std::optional<Account> BackendStore::ByEmail(std::string_view email) {
    if (email.empty()) return std::nullopt;
    // The email column has no collation of its own, so case is ignored here explicitly. It isn't
    // UNIQUE either; at most one match is returned.
    Statement s(db, (SelectAccountsSql() + " WHERE email = ?1 COLLATE NOCASE").c_str());
    s.Bind(1, email);
    if (!s.Row()) return std::nullopt;
    return ReadAccount(s);
}

// One device may be remembered for several accounts; the one seen most recently wins. The result
// is also empty when that account no longer exists.
std::optional<Account> BackendStore::ByDevice(std::string_view device) {
    Statement s(db, "SELECT account_id FROM devices WHERE device = ?1 ORDER BY seen DESC LIMIT 1");
    s.Bind(1, device);
    if (!s.Row()) return std::nullopt;
    return ById(s.Text(0));
}

std::vector<Account> BackendStore::AllInCreationOrder() {
    std::vector<Account> out;
    Statement s(db, (SelectAccountsSql() + " ORDER BY seq").c_str());
    while (s.Row()) out.push_back(ReadAccount(s));
    return out;
}

// Fills in publicId and seq on the caller's object. Fails when the id is taken, or the username in
// any ASCII case; seq is then left untouched.
bool BackendStore::Insert(Account& account) {
    if (account.publicId.empty()) account.publicId = NewPublicId();
    Statement s(db, InsertAccountSql().c_str());
    BindAccount(s, account);
    if (!s.Run()) return false;
    // Must be read before the marker is inserted below, which would replace it with the rowid of
    // the sealed_passwords row.
    account.seq = sqlite3_last_insert_rowid(db);
    // Whoever inserts an account gives its password sealed.
    Statement mark(db, "INSERT OR IGNORE INTO sealed_passwords (account_id) VALUES (?1)");
    mark.Bind(1, account.id).Run();
    return true;
}

// Writes every column, so a copy read earlier overwrites whatever was saved since. Read the
// account again before changing it if another update may have happened.
bool BackendStore::Update(const Account& a) {
    Statement s(db, UpdateAccountSql().c_str());
    BindAccount(s, a);
    s.Bind(static_cast<int>(AccountColumns().size() + 1), a.seq);
    // An UPDATE that matches no row still succeeds in SQLite, so the count is what reveals an
    // unknown seq. Rewriting identical values counts as a change.
    return s.Run() && sqlite3_changes(db) == 1;
}

void BackendStore::RememberDevice(std::string_view id, std::string_view device, int64_t now) {
    // A device already known to the account only gets its seen time renewed, which moves that
    // account to the front for ByDevice.
    Statement s(db, "INSERT INTO devices (account_id, device, seen) VALUES (?1, ?2, ?3) "
                    "ON CONFLICT (account_id, device) DO UPDATE SET seen = excluded.seen");
    s.Bind(1, id).Bind(2, device).Bind(3, now).Run();
}

void BackendStore::ForgetDevice(std::string_view id, std::string_view device) {
    // Only the devices row goes. The device's entry in owner_devices stays, so IsOwnerDevice
    // answers as before.
    Statement s(db, "DELETE FROM devices WHERE account_id = ?1 AND device = ?2");
    s.Bind(1, id).Bind(2, device).Run();
}

bool BackendStore::KnowsDevice(std::string_view id, std::string_view device) {
    Statement s(db, "SELECT 1 FROM devices WHERE account_id = ?1 AND device = ?2");
    s.Bind(1, id).Bind(2, device);
    return s.Row();
}

void BackendStore::AddOwnerDevice(std::string_view id, std::string_view device) {
    // An empty device is refused here and in IsOwnerDevice, so a request that names no device can
    // never count as an owner's.
    if (device.empty()) return;
    Statement s(db, "INSERT OR IGNORE INTO owner_devices (account_id, device) VALUES (?1, ?2)");
    s.Bind(1, id).Bind(2, device).Run();
}

bool BackendStore::IsOwnerDevice(std::string_view id, std::string_view device) {
    if (device.empty()) return false;
    Statement s(db, "SELECT 1 FROM owner_devices WHERE account_id = ?1 AND device = ?2");
    s.Bind(1, id).Bind(2, device);
    return s.Row();
}

bool BackendStore::IsNameBanned(std::string_view username) {
    // The name column is NOCASE, so banning "Ann" also bans "aNN".
    Statement s(db, "SELECT 1 FROM banned_names WHERE name = ?1");
    s.Bind(1, username);
    return s.Row();
}

void BackendStore::BanName(std::string_view username) {
    Statement s(db, "INSERT OR IGNORE INTO banned_names (name) VALUES (?1)");
    s.Bind(1, username).Run();
}

// Returns whether the like exists afterwards: a first call for a pair inserts it and gives true, a
// second deletes it and gives false.
bool BackendStore::ToggleLike(std::string_view liker, std::string_view likee) {
    Statement del(db, "DELETE FROM likes WHERE liker = ?1 AND likee = ?2");
    del.Bind(1, liker).Bind(2, likee).Run();
    // The primary key allows one row per pair, so a non-zero count means the like was there and is
    // now withdrawn.
    if (sqlite3_changes(db) > 0) return false;
    Statement add(db, "INSERT INTO likes (liker, likee) VALUES (?1, ?2)");
    add.Bind(1, liker).Bind(2, likee).Run();
    return true;
}

std::vector<std::string> BackendStore::LikedBy(std::string_view liker) {
    std::vector<std::string> out;
    // A new row gets a rowid above the largest in the table, so this is the order of liking.
    // Someone unliked and liked again moves to the end.
    Statement s(db, "SELECT likee FROM likes WHERE liker = ?1 ORDER BY rowid");
    s.Bind(1, liker);
    while (s.Row()) out.push_back(s.Text(0));
    return out;
}

int64_t BackendStore::LikeCount(std::string_view likee) {
    Statement s(db, "SELECT COUNT(*) FROM likes WHERE likee = ?1");
    s.Bind(1, likee);
    // COUNT yields a row even when nothing matches, so the fallback 0 is reached only if the query
    // fails.
    return s.Row() ? s.Int(0) : 0;
}

void BackendStore::AddReport(std::string_view reporter, std::string_view suspect, std::string_view forWhat,
                             std::string_view gameName, int64_t now) {
    // Nothing here is unique: repeating a report adds another row, and ReportCount counts both.
    Statement s(db, "INSERT INTO reports (reporter, suspect, for_what, game_name, time) VALUES (?1, ?2, ?3, ?4, ?5)");
    s.Bind(1, reporter).Bind(2, suspect).Bind(3, forWhat).Bind(4, gameName).Bind(5, now).Run();
}

int64_t BackendStore::ReportCount() {
    Statement s(db, "SELECT COUNT(*) FROM reports");
    return s.Row() ? s.Int(0) : 0;
}

void BackendStore::SetFile(std::string_view name, std::string_view text) {
    // Storing under an existing name replaces the whole text.
    Statement s(db, "INSERT INTO files (name, text) VALUES (?1, ?2) ON CONFLICT (name) DO UPDATE SET text = excluded.text");
    s.Bind(1, name).Bind(2, text).Run();
}

std::optional<std::string> BackendStore::File(std::string_view name) {
    Statement s(db, "SELECT text FROM files WHERE name = ?1");
    s.Bind(1, name);
    // Nothing means the name was never stored; a file stored with empty text comes back as an
    // empty string.
    if (!s.Row()) return std::nullopt;
    return s.Text(0);
}

void BackendStore::SetCatalogueItem(std::string_view name, const CatalogueItem& item) {
    // Overwrites both price and rank of an existing entry, so the caller must supply the two
    // together.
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
