/*
 * Turns an account, an entry and the text naming unavailable games into one decision, without
 * sending or changing anything. DecideSkin and DecideEmote test their rules from the top and stop
 * at the first that fits, so the order of the tests is part of the rules. Paths that lead to a buy
 * prompt pass through the chips check in PromptIfAffordable. The price is worked out once at the
 * start and travels with the decision, refusals included.
 */
#include "game/avatar/PurchaseRules.h"

#include <algorithm>
#include <array>
#include <optional>

#include "platform/core/Format.h"

namespace game {

namespace {

// The maker's other games whose players unlock knife and flashlight skins.
struct GameCode {
    // Compared with an entry's requiredRank, which holds either a number or a code like these.
    std::string_view code;
    std::string_view knifeKey, flashlightKey;  // flashlightKey empty: no flashlight code
    LangText knifeTitle, knifeMessage, flashlightTitle, flashlightMessage;
    std::string_view availability;  // what segment 0 of the discount file names
};

using L = LangStrings;
// QZ shares the availability name of MRL, so both become unavailable together. Its null flashlight
// texts are never used, because ByGameCode leaves early when the flashlight key is empty.
const std::array<GameCode, 5> kGameCodes = {{
    {"VOR", "VOR_knife", "VOR_flashlight", &L::VORKnifeTitle, &L::VORKnifeMessage, &L::VORFlashlightTitle,
     &L::VORFlashlightMessage, "VOR"},
    {"KEL", "KEL_knife", "KEL_flashlight", &L::KELKnifeTitle, &L::KELKnifeMessage, &L::KELFlashlightTitle,
     &L::KELFlashlightMessage, "KEL"},
    {"MRL", "MRL_knife", "MRL_flashlight", &L::PelmarKnifeTitle, &L::PelmarKnifeMessage, &L::PelmarFlashlightTitle,
     &L::PelmarFlashlightMessage, "MRL"},
    {"QZ", "QZ_knife", "", &L::PelmarGlintKnifeTitle, &L::PelmarGlintKnifeMessage, nullptr, nullptr, "MRL"},
    {"JX", "JX_knife", "JX_flashlight", &L::TessalKnifeTitle, &L::TessalKnifeMessage, &L::TessalFlashlightTitle,
     &L::TessalFlashlightMessage, "JX"},
}};

const GameCode* FindCode(std::string_view code) {
    for (const GameCode& g : kGameCodes)
        if (g.code == code) return &g;
    return nullptr;
}

// A plain substring search, so an empty part is found in any text. ByGameCode therefore rules out
// an empty flashlight key before it searches for one.
bool Contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

bool InList(const std::vector<std::string>& list, std::string_view name) {
    return std::find(list.begin(), list.end(), name) != list.end();
}

// A slot past the end of the list counts as not equipped: with two slots, asking for slot 3 gives
// false.
bool SlotEquals(const AccountInfo& account, size_t slot, std::string_view name) {
    return account.equipped_skins.size() > slot && account.equipped_skins[slot] == name;
}

ShopDecision Verdict(ShopVerdict verdict, int32_t price, bool notice = false) {
    ShopDecision d;
    d.verdict = verdict;
    d.price = price;
    d.privilegeNotice = notice;
    return d;
}

ShopDecision Refuse(LangText title, LangText message, int32_t price) {
    ShopDecision d = Verdict(ShopVerdict::Refused, price);
    d.title = title;
    d.message = message;
    return d;
}

// The chips check, then the prompt: a refusal when the price is above the chips.
ShopDecision PromptIfAffordable(const AccountInfo& account, int32_t price, bool notice = false) {
    // A price equal to the chips is allowed. With 500 chips, a price of 500 leads to the prompt
    // and 501 to the refusal.
    if (static_cast<int64_t>(price) > static_cast<int64_t>(account.chips))
        return Refuse(&L::notEnoughChipsTitle, &L::notEnoughChipsMessage, price);
    return Verdict(ShopVerdict::Prompt, price, notice);
}

ShopDecision ByLevel(const AccountInfo& account, const Skin& entry, int32_t price) {
    // Reaching the required level is enough: level 10 passes a requirement of 10, level 9 does
    // not. The level is tested before the chips, so a player short of both is told about the rank.
    if (LevelOf(account) < RequiredRankOf(entry))
        return Refuse(&L::notEnoughRankTitle, &L::notEnoughRankMessage, price);
    return PromptIfAffordable(account, price);
}

// Step 9 of the skin rules: a game code on a knife or flashlight entry.
std::optional<ShopDecision> ByGameCode(const AccountInfo& account, const Skin& entry, std::string_view unupdated,
                                       int32_t price) {
    const GameCode* code = FindCode(entry.requiredRank);
    if (!code) return std::nullopt;
    const bool knife = entry.IsKnife();
    // A code applies only to knives, and to flashlights if it has a flashlight key. For other
    // entries there is no result, and DecideSkin goes on to the chips check alone.
    if (!knife && !(entry.IsFlashlight() && !code->flashlightKey.empty())) return std::nullopt;
    // Availability comes before the unlock key, so a player who has the unlock is refused too
    // while the game is listed.
    if (Contains(unupdated, code->availability))
        return Refuse(&L::skinNotAvailableTitle, &L::skinNotAvailableMessage, price);
    if (Contains(account.skin_unlocks, knife ? code->knifeKey : code->flashlightKey))
        return PromptIfAffordable(account, price);
    return knife ? Refuse(code->knifeTitle, code->knifeMessage, price)
                 : Refuse(code->flashlightTitle, code->flashlightMessage, price);
}

}  // namespace

// A discounted price of 0 means no discount. For a price of 800, a discounted price of 600 gives
// 600 and one of 0 gives 800.
int32_t PriceOf(const Skin& entry) { return entry.discountedPrice != 0 ? entry.discountedPrice : entry.price; }

int32_t RequiredRankOf(const Skin& entry) {
    // As with the price, 0 means no discount. Without one, a requiredRank that is a code and not a
    // number reads as 0.
    if (entry.discountedRank != 0) return entry.discountedRank;
    return plat::ParseInt32(entry.requiredRank).value_or(0);
}

// The administrator rank "A" also reads as level 0, so both deciders must handle it before they
// compare levels.
int32_t LevelOf(const AccountInfo& account) { return plat::ParseInt32(account.rank).value_or(0); }

bool IsPrivileged(const AccountInfo& account) {
    const std::string& r = account.rank;
    return account.isMod || r == "VIP" || r == "ART" || r == "PRO" || r == "$";
}

ShopDecision DecideSkin(const AccountInfo& account, const Skin& entry, std::string_view unupdatedGames) {
    const int32_t price = PriceOf(entry);
    if (entry.name == kStellarEntry) return Verdict(ShopVerdict::StellarPanel, price);
    // Tested before ownership, since an equipped entry is normally owned too and would otherwise
    // be sent again.
    if ((entry.Has("Knife") && SlotEquals(account, 1, entry.name)) ||
        (entry.Has("Flashlight") && SlotEquals(account, 2, entry.name)) ||
        (entry.car && SlotEquals(account, 3, entry.name)))
        return Verdict(ShopVerdict::AlreadyEquipped, price);
    // Comes before the administrator test, so an administrator who owns the entry applies it
    // without the privilege notice.
    if (entry.IsFree() || InList(account.bought_skins, entry.name)) return Verdict(ShopVerdict::Apply, price);
    if (account.rank == "A") return Verdict(ShopVerdict::AdminApply, price);
    // A numeric requirement is a level. Privileged accounts skip the level but still need the
    // chips; for a code, privilege is not considered and ByGameCode decides.
    if (plat::ParseInt32(entry.requiredRank)) {
        if (IsPrivileged(account)) return PromptIfAffordable(account, price, true);
        return ByLevel(account, entry, price);
    }
    if (auto byCode = ByGameCode(account, entry, unupdatedGames, price)) return *byCode;
    return PromptIfAffordable(account, price);
}

// Ownership is read from the account's emote string, not from bought_skins. There is no equipped
// test and no game-code rule, so a code as requiredRank counts as level 0 unless a discounted rank
// is set.
ShopDecision DecideEmote(const AccountInfo& account, const Skin& entry) {
    const int32_t price = PriceOf(entry);
    if (EmoteList::Parse(account.emotes).Owns(entry.name)) return Verdict(ShopVerdict::Apply, price);
    if (account.rank == "A") return Verdict(ShopVerdict::AdminApply, price);
    if (IsPrivileged(account)) return PromptIfAffordable(account, price, true);
    return ByLevel(account, entry, price);
}

}  // namespace game
