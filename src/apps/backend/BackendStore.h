#pragma once
// The local backend's storage on SQLite: accounts and their devices, likes,
// banned names, reports, served files and the shop catalogue. ":memory:" for
// tests, a file for local play. Not thread-safe: the server serialises use.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;

namespace backend {

struct Account {
    std::string id;  // a secret: whoever holds it acts for the account
    // What other players see of the account (the gallery, likes, comments);
    // set by the store, never the id.
    std::string publicId;
    std::string username;
    // The client's hash sealed again (PasswordStorage); Seed and the store's
    // upgrade of an old database take the client's text and seal it.
    std::string password;
    std::string email;
    int32_t profilePicture = 1;
    std::string ban;  // empty: not banned
    std::string editDate;
    std::string creationDate;
    std::string rank = "0";  // a special code, or rank points in decimal
    int32_t chips = 0;
    std::string bought;    // "&" list
    std::string equipped;  // "&" list, one entry per slot
    bool isMod = false;
    bool rulesRead = false;
    std::string nextLevel = "Scenes/Levels/Level 0";
    std::string skinUnlocks;
    std::string emotes = "&";
    std::string inventory = "100&0&0&0&0&100";
    int32_t failedTries = 0;
    int64_t lockedUntil = 0;  // unix seconds; a lock after too many wrong passwords ends then
    bool loggedOut = false;
    std::string comment;
    int64_t lastEditTime = 0;  // unix seconds of the last accepted edit, 0 = never
    // The e-mailed code: for a password reset (codeEmail empty) or for
    // confirming a new address (codeEmail = that address).
    std::string code;
    int64_t codeTime = 0;
    int32_t codeTries = 0;  // wrong guesses at the current code
    std::string codeEmail;
    int64_t resetVerifiedTime = 0;
    int64_t seq = 0;  // creation order, set by the store
};

struct CatalogueItem {
    int32_t price = 0;
    std::string rank = "0";  // required rank level in decimal, or an unlock code
};

class BackendStore {
public:
    BackendStore() = default;
    ~BackendStore();
    BackendStore(const BackendStore&) = delete;
    BackendStore& operator=(const BackendStore&) = delete;

    bool Open(const std::string& path, std::string* error);

    std::optional<Account> ById(std::string_view id);
    std::optional<Account> ByPublicId(std::string_view publicId);
    std::optional<Account> ByName(std::string_view username);  // names compare without case
    std::optional<Account> ByEmail(std::string_view email);
    // The account that remembered the device most recently.
    std::optional<Account> ByDevice(std::string_view device);
    std::vector<Account> AllInCreationOrder();
    bool Insert(Account& account);  // false when the id or name is taken
    bool Update(const Account& account);

    void RememberDevice(std::string_view id, std::string_view device, int64_t now);
    void ForgetDevice(std::string_view id, std::string_view device);
    bool KnowsDevice(std::string_view id, std::string_view device);
    // Devices that proved the account's password (a registration, a login, an
    // automatic login from a remembered device). A logout keeps them: they
    // are what an edit of the account must come from.
    void AddOwnerDevice(std::string_view id, std::string_view device);
    bool IsOwnerDevice(std::string_view id, std::string_view device);

    bool IsNameBanned(std::string_view username);
    void BanName(std::string_view username);

    // Toggles a like; true when it now exists.
    bool ToggleLike(std::string_view liker, std::string_view likee);
    std::vector<std::string> LikedBy(std::string_view liker);
    int64_t LikeCount(std::string_view likee);

    void AddReport(std::string_view reporter, std::string_view suspect, std::string_view forWhat,
                   std::string_view gameName, int64_t now);
    int64_t ReportCount();

    void SetFile(std::string_view name, std::string_view text);
    std::optional<std::string> File(std::string_view name);

    void SetCatalogueItem(std::string_view name, const CatalogueItem& item);
    std::optional<CatalogueItem> CatalogueEntry(std::string_view name);

private:
    bool Exec(const char* sql);
    bool Upgrade(std::string* error);
    sqlite3* db = nullptr;
};

}  // namespace backend
