#pragma once
// Where each account field sits in the records the backend sends: the one
// layout the game's readers and the local backend's writers share. Every
// record is "Success!" and its fields, joined by "|". Header-only, so the
// backend tools include it without the rest of the game.
#include <cstddef>

namespace game::records {

// Login and automatic login: "Success!" and sixteen fields. The Discord
// login may stop after `NextLevel`.
namespace login {
enum Field : size_t {
    Success,
    Id,
    Username,
    ProfilePicture,
    Email,
    Ban,
    EditDate,
    CreationDate,
    Rank,
    Chips,
    BoughtSkins,    // "&" list of shop entry names
    EquippedSkins,  // "&" list, one entry per slot
    IsMod,          // "1" or "0"
    ReadRules,      // "1" or "0"
    NextLevel,
    SkinUnlocks,
    Emotes,
    Count
};
}  // namespace login

// The account refresh: fields 1 to 12 as in the login record, then the
// inventory string.
namespace userInfo {
enum Field : size_t {
    Success,
    Id,
    Username,
    ProfilePicture,
    Email,
    Ban,
    EditDate,
    CreationDate,
    Rank,
    Chips,
    BoughtSkins,
    EquippedSkins,
    IsMod,
    Inventory,
    Count
};
static_assert(IsMod == static_cast<size_t>(login::IsMod), "the refresh shares the login record's first fields");
}  // namespace userInfo

// The account-settings replies.
namespace shortRecord {
enum Field : size_t { Success, Id, Username, Email, Ban, EditDate, Count };
}  // namespace shortRecord

}  // namespace game::records
