#pragma once
// The account records the backend sends, read whole or not at all: a reply
// with too few fields or a number that does not parse gives nothing, and
// nothing is stored. Storing is a separate step, so the caller judges the
// ban after everything else is in.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace game {

struct AccountInfo;
struct CommonVars;

// The rank field: a special code, or rank points.
struct RankField {
    std::string text;
    bool isPoints = false;
    int32_t points = 0;
};

// Fields 1 to 12, which the login record and the refresh share (the layout
// is in AccountRecordFields.h).
struct SharedAccountFields {
    std::string id, username;
    int32_t profilePicture = 1;
    std::string email, ban, editDate, creationDate;
    RankField rank;
    int32_t chips = 0;
    std::vector<std::string> boughtSkins, equippedSkins;
    bool isMod = false;
};

// Login and automatic login: "Success!" and sixteen fields.
struct AccountRecord : SharedAccountFields {
    bool readRules = false;
    std::string nextLevel;
    std::optional<std::string> skinUnlocks, emotes;  // absent in the Discord variant when not sent
};

// The account refresh: fields 1 to 12 as above, then the inventory string.
struct UserInfoRecord : SharedAccountFields {
    std::string inventory;
};

// The account-settings replies: id, user name, e-mail, ban, edit date.
struct ShortAccountRecord {
    std::string id, username, email, ban, editDate;
};

std::optional<RankField> ReadRankField(std::string_view field);

// `defaultAvatarLink` fills an empty avatar slot. The Discord login reads
// fields 1 to 14 and takes 15 and 16 when they are there.
std::optional<AccountRecord> ReadAccountRecord(std::string_view reply, std::string_view defaultAvatarLink,
                                               bool discordVariant = false);
std::optional<UserInfoRecord> ReadUserInfoRecord(std::string_view reply);
std::optional<ShortAccountRecord> ReadShortAccountRecord(std::string_view reply);

// Store every field but the ban reason, which is stored only when not empty.
void StoreAccountRecord(const AccountRecord& record, AccountInfo& account, CommonVars& vars);
void StoreUserInfoRecord(const UserInfoRecord& record, AccountInfo& account);
void StoreShortAccountRecord(const ShortAccountRecord& record, AccountInfo& account);

}  // namespace game
