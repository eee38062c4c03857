#include "game/account/AccountRecords.h"

#include "game/account/ReplyText.h"
#include "game/core/AccountInfo.h"
#include "game/core/CommonVars.h"
#include "platform/core/Format.h"

namespace game {

namespace {

// The field was checked when the record was read, so this always applies.
void StoreRank(const RankField& rank, AccountInfo& account) { account.ApplyRankField(rank.text); }

void StoreBan(const std::string& ban, AccountInfo& account) {
    if (!ban.empty()) account.banned = ban;
}

}  // namespace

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
    ReplyFields f(reply);
    if (f.Count() < (discordVariant ? 15u : 17u)) return std::nullopt;
    AccountRecord r;
    r.id = std::string(f[1]);
    r.username = std::string(f[2]);
    if (f[3].empty()) {
        r.profilePicture = 1;
    } else if (auto pfp = f.Int(3)) {
        r.profilePicture = *pfp;
    } else {
        return std::nullopt;
    }
    r.email = std::string(f[4]);
    r.ban = std::string(f[5]);
    r.editDate = std::string(f[6]);
    r.creationDate = std::string(f[7]);
    auto rank = ReadRankField(f[8]);
    auto chips = f.Int(9);
    if (!rank || !chips) return std::nullopt;
    r.rank = std::move(*rank);
    r.chips = *chips;
    r.boughtSkins = SplitKeepCopy(f[10], '&');
    r.equippedSkins = SplitKeepCopy(f[11], '&');
    if (r.equippedSkins[0].empty()) r.equippedSkins[0] = std::string(defaultAvatarLink);
    r.isMod = f[12] == "1";
    r.readRules = f[13] == "1";
    r.nextLevel = std::string(f[14]);
    if (f.Has(15)) r.skinUnlocks = std::string(f[15]);
    if (f.Has(16)) r.emotes = std::string(f[16]);
    return r;
}

std::optional<UserInfoRecord> ReadUserInfoRecord(std::string_view reply) {
    ReplyFields f(reply);
    if (f.Count() < 14) return std::nullopt;
    UserInfoRecord r;
    auto pfp = f.Int(3);
    auto rank = ReadRankField(f[8]);
    auto chips = f.Int(9);
    if (!pfp || !rank || !chips) return std::nullopt;
    r.id = std::string(f[1]);
    r.username = std::string(f[2]);
    r.profilePicture = *pfp;
    r.email = std::string(f[4]);
    r.ban = std::string(f[5]);
    r.editDate = std::string(f[6]);
    r.creationDate = std::string(f[7]);
    r.rank = std::move(*rank);
    r.chips = *chips;
    r.boughtSkins = SplitKeepCopy(f[10], '&');
    r.equippedSkins = SplitKeepCopy(f[11], '&');
    r.isMod = f[12] == "1";
    r.inventory = std::string(f[13]);
    return r;
}

std::optional<ShortAccountRecord> ReadShortAccountRecord(std::string_view reply) {
    ReplyFields f(reply);
    if (f.Count() < 6) return std::nullopt;
    return ShortAccountRecord{std::string(f[1]), std::string(f[2]), std::string(f[3]), std::string(f[4]),
                              std::string(f[5])};
}

void StoreAccountRecord(const AccountRecord& r, AccountInfo& account, CommonVars& vars) {
    account.id = r.id;
    account.username = r.username;
    account.profilePicture = r.profilePicture;
    account.email = r.email;
    StoreBan(r.ban, account);
    account.edit_date = r.editDate;
    account.creation_date = r.creationDate;
    StoreRank(r.rank, account);
    account.chips = r.chips;
    account.bought_skins = r.boughtSkins;
    account.equipped_skins = r.equippedSkins;
    account.isMod = r.isMod;
    account.read_rules = r.readRules;
    vars.nextLevel = r.nextLevel;
    if (r.skinUnlocks) account.skin_unlocks = *r.skinUnlocks;
    if (r.emotes) account.emotes = *r.emotes;
}

void StoreUserInfoRecord(const UserInfoRecord& r, AccountInfo& account) {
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
    account.inventory = r.inventory;
    StoreBan(r.ban, account);
}

void StoreShortAccountRecord(const ShortAccountRecord& r, AccountInfo& account) {
    account.id = r.id;
    account.username = r.username;
    account.email = r.email;
    account.edit_date = r.editDate;
    StoreBan(r.ban, account);
}

}  // namespace game
