/*
 * Turns backend replies into records and copies records into the account. Each reader splits the
 * reply, checks the number of fields, then parses; a failure returns nothing before the account is
 * touched. The login and refresh paths share ReadSharedFields and StoreSharedFields, so a change
 * there affects both. The caller passes a successful record to the matching Store function.
 */
#include "game/account/AccountRecords.h"

#include "game/account/AccountRecordFields.h"
#include "game/account/ReplyText.h"
#include "game/core/AccountInfo.h"
#include "game/core/CommonVars.h"
#include "platform/core/Format.h"

namespace game {

namespace {

// The field was checked when the record was read, so this always applies.
void StoreRank(const RankField& rank, AccountInfo& account) { account.ApplyRankField(rank.text); }

// An empty field leaves the ban text already in the account; it does not clear it.
void StoreBan(const std::string& ban, AccountInfo& account) {
    if (!ban.empty()) account.banned = ban;
}

// Fields 1 to 12 by the login record's positions, which the refresh shares;
// false when the picture, the rank or the chips do not read (an empty
// picture field reads as picture 1 here).
bool ReadSharedFields(const ReplyFields& f, SharedAccountFields& r) {
    namespace at = records::login;
    auto pfp = f[at::ProfilePicture].empty() ? std::optional<int32_t>(1) : f.Int(at::ProfilePicture);
    auto rank = ReadRankField(f[at::Rank]);
    auto chips = f.Int(at::Chips);
    // All three are tested before the first write to r, so a failed read leaves it untouched.
    if (!pfp || !rank || !chips) return false;
    r.id = std::string(f[at::Id]);
    r.username = std::string(f[at::Username]);
    r.profilePicture = *pfp;
    r.email = std::string(f[at::Email]);
    r.ban = std::string(f[at::Ban]);
    r.editDate = std::string(f[at::EditDate]);
    r.creationDate = std::string(f[at::CreationDate]);
    r.rank = std::move(*rank);
    r.chips = *chips;
    r.boughtSkins = SplitKeepCopy(f[at::BoughtSkins], '&');
    r.equippedSkins = SplitKeepCopy(f[at::EquippedSkins], '&');
    r.isMod = f[at::IsMod] == "1";
    return true;
}

// Every shared field; the ban reason only when it is not empty.
void StoreSharedFields(const SharedAccountFields& r, AccountInfo& account) {
    account.id = r.id;
    account.username = r.username;
    account.profilePicture = r.profilePicture;
    account.email = r.email;
    account.edit_date = r.editDate;
    account.creation_date = r.creationDate;
    StoreRank(r.rank, account);
    account.chips = r.chips;
    account.bought_skins = r.boughtSkins;
    account.equipped_skins = r.equippedSkins;
    account.isMod = r.isMod;
    StoreBan(r.ban, account);
}

}  // namespace

// Special codes are tested first, because text that is neither a code nor a 32-bit number is
// refused. The text is kept in both cases, since storing goes by the text and not by points.
std::optional<RankField> ReadRankField(std::string_view field) {
    RankField rank;
    rank.text = std::string(field);
    if (AccountInfo::IsSpecialRank(field)) return rank;
    auto points = plat::ParseInt32(field);
    if (!points) return std::nullopt;
    rank.isPoints = true;
    rank.points = *points;
    return rank;
}

std::optional<AccountRecord> ReadAccountRecord(std::string_view reply, std::string_view defaultAvatarLink,
                                               bool discordVariant) {
    namespace at = records::login;
    ReplyFields f(reply);
    // Counts include the leading "Success!": 17 pieces for a login, 15 for Discord, which may end
    // after NextLevel. This comes before the shared reader, which indexes fields without checking
    // the count.
    if (f.Count() < (discordVariant ? at::SkinUnlocks : at::Count)) return std::nullopt;
    AccountRecord r;
    if (!ReadSharedFields(f, r)) return std::nullopt;
    // Only slot 0 gets the default; other empty slots stay empty.
    if (r.equippedSkins[0].empty()) r.equippedSkins[0] = std::string(defaultAvatarLink);
    r.readRules = f[at::ReadRules] == "1";
    r.nextLevel = std::string(f[at::NextLevel]);
    if (f.Has(at::SkinUnlocks)) r.skinUnlocks = std::string(f[at::SkinUnlocks]);
    if (f.Has(at::Emotes)) r.emotes = std::string(f[at::Emotes]);
    return r;
}

std::optional<UserInfoRecord> ReadUserInfoRecord(std::string_view reply) {
    namespace at = records::userInfo;
    ReplyFields f(reply);
    // The refresh always sends a picture number.
    if (f.Count() < at::Count || !f.Int(at::ProfilePicture)) return std::nullopt;
    // The picture was tested above because the shared reader would accept an empty one as picture
    // 1.
    UserInfoRecord r;
    if (!ReadSharedFields(f, r)) return std::nullopt;
    r.inventory = std::string(f[at::Inventory]);
    return r;
}

std::optional<ShortAccountRecord> ReadShortAccountRecord(std::string_view reply) {
    namespace at = records::shortRecord;
    ReplyFields f(reply);
    // At least six pieces; with no numbers to parse, the count is the only check.
    if (f.Count() < at::Count) return std::nullopt;
    return ShortAccountRecord{std::string(f[at::Id]), std::string(f[at::Username]), std::string(f[at::Email]),
                              std::string(f[at::Ban]), std::string(f[at::EditDate])};
}

void StoreAccountRecord(const AccountRecord& r, AccountInfo& account, CommonVars& vars) {
    StoreSharedFields(r, account);
    account.read_rules = r.readRules;
    vars.nextLevel = r.nextLevel;
    // A field that was not sent keeps the account's old value, while one sent empty overwrites it.
    if (r.skinUnlocks) account.skin_unlocks = *r.skinUnlocks;
    if (r.emotes) account.emotes = *r.emotes;
}

void StoreUserInfoRecord(const UserInfoRecord& r, AccountInfo& account) {
    StoreSharedFields(r, account);
    account.inventory = r.inventory;
}

// Rank, chips and skins are not in this reply and stay as they were.
void StoreShortAccountRecord(const ShortAccountRecord& r, AccountInfo& account) {
    account.id = r.id;
    account.username = r.username;
    account.email = r.email;
    account.edit_date = r.editDate;
    StoreBan(r.ban, account);
}

}  // namespace game
