#pragma once
// What the shop's buy-or-apply button does with an entry, decided from the
// account, the entry and the discount file, before anything is sent. The
// backend checks again; this only keeps the player from asking in vain.
#include <cstdint>
#include <string>
#include <string_view>

#include "game/avatar/Skin.h"
#include "game/core/AccountInfo.h"
#include "game/core/LangStrings.h"

namespace game {

enum class ShopVerdict {
    StellarPanel,     // the entry opens its own panel
    AlreadyEquipped,  // notification skinAlreadyEquipped
    Apply,            // apply (or equip) without buying
    AdminApply,       // notification rankSkinPrivilege, then apply at once
    Prompt,           // the buy prompt (after the privilege notice when `privilegeNotice`)
    Refused,          // the error panel `title`, `message`
};

using LangText = std::string LangStrings::*;

struct ShopDecision {
    ShopVerdict verdict = ShopVerdict::Refused;
    bool privilegeNotice = false;
    LangText title = nullptr, message = nullptr;
    int32_t price = 0;  // what a purchase costs: the discounted price, else the price
};

// The price and required rank after the discount file.
int32_t PriceOf(const Skin& entry);
int32_t RequiredRankOf(const Skin& entry);
// The account's rank as a level; a named code, or anything that does not
// read as a whole number, is level 0.
int32_t LevelOf(const AccountInfo& account);
// The moderator flag, or one of the ranks "VIP", "ART", "PRO", "$".
bool IsPrivileged(const AccountInfo& account);

// Skins and cars. `unupdatedGames` is segment 0 of the discount file, empty
// when none has been read.
ShopDecision DecideSkin(const AccountInfo& account, const Skin& entry, std::string_view unupdatedGames);
ShopDecision DecideEmote(const AccountInfo& account, const Skin& entry);

}  // namespace game
