/*
 * Fills the localised texts from a table that pairs each string-table key with a pointer to the
 * member it belongs to. LoadFrom walks that table and stores what the caller's lookup returns,
 * while Keys exposes just the key column for code that needs the names without the texts. Two
 * compile-time checks tie the table to the struct: no key or field may repeat, and the number of
 * rows must match the number of fields. Adding a text therefore takes a field in the header and a
 * row here, and doing only one of the two stops the build.
 */
#include "game/core/LangStrings.h"

#include "platform/core/StateStore.h"

#include <array>
#include <cstddef>

namespace game {

namespace {

// One row of the table. It says which field a key fills but not in which object, so a single
// constant table serves every LangStrings instance and LoadFrom supplies the object.
struct Entry {
    // Views the string literal written in the row. Literals live as long as the program, so copies
    // of this view, such as the ones in kKeys, stay valid. Comparison is case-sensitive:
    // "PromptQuitTitle" and "promptQuitTitle" would be two different keys.
    std::string_view key;
    // Pointer to a std::string member, so a row that names a missing field or one of another type
    // does not compile. The key text has no such tie to the field name: "itemApplied" fills
    // skinApplied. Renaming a field therefore leaves its key alone, and changing a key changes
    // what lookup is asked for.
    std::string LangStrings::*field;
};

// The one place that ties string-table keys to fields.
constexpr Entry kEntries[] = {
    {"PromptQuitTitle", &LangStrings::promptQuitTitle},
    {"PromptQuitMessage", &LangStrings::promptQuitMessage},
    {"PromptLinkTitle", &LangStrings::promptLinkTitle},
    {"PromptLinkMessage", &LangStrings::promptLinkMessage},
    {"PromptBackToMenuTitle", &LangStrings::promptBackToMenuTitle},
    {"PromptBackToMenuMessage", &LangStrings::promptBackToMenuMessage},
    {"promptResetAllSettingsTitle", &LangStrings::promptResetAllSettingsTitle},
    {"promptResetAllSettingsMessage", &LangStrings::promptResetAllSettingsMessage},
    {"error404Title", &LangStrings::error404Title},
    {"error404Message", &LangStrings::error404Message},
    {"errorLoggedOutTitle", &LangStrings::errorLoggedOutTitle},
    {"errorLoggedOutMessage", &LangStrings::errorLoggedOutMessage},
    {"errorBanTitle", &LangStrings::errorBanTitle},
    {"errorBanMessage", &LangStrings::errorBanMessage},
    {"errorUnknownTitle", &LangStrings::errorUnknownTitle},
    {"errorUnknownMessage", &LangStrings::errorUnknownMessage},
    {"error500Title", &LangStrings::error500Title},
    {"error500Message", &LangStrings::error500Message},
    {"errorNetworkTitle", &LangStrings::errorNetworkTitle},
    {"errorNetworkMessage", &LangStrings::errorNetworkMessage},
    {"errorConnectionTitle", &LangStrings::errorConnectionTitle},
    {"errorConnectionMessage", &LangStrings::errorConnectionMessage},
    {"errorServerNameTakenTitle", &LangStrings::errorServerNameTakenTitle},
    {"errorServerNameTakenMessage", &LangStrings::errorServerNameTakenMessage},
    {"errorGameNotFoundTitle", &LangStrings::errorGameNotFoundTitle},
    {"errorGameNotFoundMessage", &LangStrings::errorGameNotFoundMessage},
    {"errorCCUTitle", &LangStrings::errorCCUTitle},
    {"errorCCUMessage", &LangStrings::errorCCUMessage},
    {"errorGameFullTitle", &LangStrings::errorGameFullTitle},
    {"errorGameFullMessage", &LangStrings::errorGameFullMessage},
    {"errorAuthTitle", &LangStrings::errorAuthTitle},
    {"errorAuthMessage", &LangStrings::errorAuthMessage},
    {"notifPlayerLeft", &LangStrings::notifPlayerLeft},
    {"notifPlayerJoined", &LangStrings::notifPlayerJoined},
    {"uiPlayersListTitle", &LangStrings::uiPlayersListTitle},
    {"addedToInventory", &LangStrings::addedToInventory},
    {"amount", &LangStrings::amount},
    {"inventoryCapacityAlert", &LangStrings::inventoryCapacityAlert},
    {"NoItemAlert", &LangStrings::NoItemAlert},
    {"NoDropSpaceAlert", &LangStrings::NoDropSpaceAlert},
    {"cantDropKnifeAlert", &LangStrings::cantDropKnifeAlert},
    {"itemUsed", &LangStrings::itemUsed},
    {"died", &LangStrings::died},
    {"won", &LangStrings::won},
    {"payoutYouGot", &LangStrings::payoutYouGot},
    {"payoutChips", &LangStrings::payoutChips},
    {"payoutX1Chips", &LangStrings::payoutX1Chips},
    {"payoutX2Chips", &LangStrings::payoutX2Chips},
    {"payoutX3Chips", &LangStrings::payoutX3Chips},
    {"payoutDontNeedRank", &LangStrings::payoutDontNeedRank},
    {"payoutDidntGetAnything", &LangStrings::payoutDidntGetAnything},
    {"payoutRank", &LangStrings::payoutRank},
    {"payoutMoreHPMoreRank", &LangStrings::payoutMoreHPMoreRank},
    {"privateRoomIllegalCharacter", &LangStrings::privateRoomIllegalCharacter},
    {"healthAlreadyFullTitle", &LangStrings::healthAlreadyFullTitle},
    {"healthAlreadyFullMessage", &LangStrings::healthAlreadyFullMessage},
    {"comingSoonTitle", &LangStrings::comingSoonTitle},
    {"comingSoonMessage", &LangStrings::comingSoonMessage},
    {"banAppealTitle", &LangStrings::banAppealTitle},
    {"banAppealMessage", &LangStrings::banAppealMessage},
    {"setRegionPromptTitle", &LangStrings::setRegionPromptTitle},
    {"setRegionPromptMessage", &LangStrings::setRegionPromptMessage},
    {"youAreNotTheOwnerMessage", &LangStrings::youAreNotTheOwnerMessage},
    {"vehicleFullCapacityMessage", &LangStrings::vehicleFullCapacityMessage},
    {"itemAlreadyEquipped", &LangStrings::skinAlreadyEquipped},
    {"itemApplied", &LangStrings::skinApplied},
    {"rankPrivilege", &LangStrings::rankSkinPrivilege},
    {"notEnoughRankTitle", &LangStrings::notEnoughRankTitle},
    {"notEnoughRankMessage", &LangStrings::notEnoughRankMessage},
    {"notEnoughChipsTitle", &LangStrings::notEnoughChipsTitle},
    {"notEnoughChipsMessage", &LangStrings::notEnoughChipsMessage},
    {"buyingPromptTitle", &LangStrings::buyingPromptTitle},
    {"buyingPromptMessage", &LangStrings::buyingPromptMessage},
    {"VORKnifeTitle", &LangStrings::VORKnifeTitle},
    {"VORKnifeMessage", &LangStrings::VORKnifeMessage},
    {"KELKnifeTitle", &LangStrings::KELKnifeTitle},
    {"KELKnifeMessage", &LangStrings::KELKnifeMessage},
    {"PelmarKnifeTitle", &LangStrings::PelmarKnifeTitle},
    {"PelmarKnifeMessage", &LangStrings::PelmarKnifeMessage},
    {"PelmarGlintKnifeTitle", &LangStrings::PelmarGlintKnifeTitle},
    {"PelmarGlintKnifeMessage", &LangStrings::PelmarGlintKnifeMessage},
    {"TessalKnifeTitle", &LangStrings::TessalKnifeTitle},
    {"TessalKnifeMessage", &LangStrings::TessalKnifeMessage},
    {"VORFlashlightTitle", &LangStrings::VORFlashlightTitle},
    {"VORFlashlightMessage", &LangStrings::VORFlashlightMessage},
    {"KELFlashlightTitle", &LangStrings::KELFlashlightTitle},
    {"KELFlashlightMessage", &LangStrings::KELFlashlightMessage},
    {"PelmarFlashlightTitle", &LangStrings::PelmarFlashlightTitle},
    {"PelmarFlashlightMessage", &LangStrings::PelmarFlashlightMessage},
    {"TessalFlashlightTitle", &LangStrings::TessalFlashlightTitle},
    {"TessalFlashlightMessage", &LangStrings::TessalFlashlightMessage},
    {"kickedByAdminTitle", &LangStrings::kickedByAdminTitle},
    {"kickedByAdminMessage", &LangStrings::kickedByAdminMessage},
    {"skinNotAvailableTitle", &LangStrings::skinNotAvailableTitle},
    {"skinNotAvailableMessage", &LangStrings::skinNotAvailableMessage},
    {"pageNumberOutOfBounds", &LangStrings::pageNumberOutOfBounds},
    {"errorTooManyChipsCollected", &LangStrings::errorTooManyChipsCollected},
    {"errorHaveItemMaximumReached", &LangStrings::errorHaveItemMaximumReached},
    {"errorSlowDownVehicleBeforeExiting", &LangStrings::errorSlowDownVehicleBeforeExiting},
    {"errorTooManyItemsDroppedInThisLevel", &LangStrings::errorTooManyItemsDroppedInThisLevel},
    {"errorFriendlyFireIsOff", &LangStrings::errorFriendlyFireIsOff},
    {"removeTolvaneAccountTitle", &LangStrings::removeTolvaneAccountTitle},
    {"removeTolvaneAccountText", &LangStrings::removeTolvaneAccountText},
    {"removeAvatarCacheTitle", &LangStrings::removeAvatarCacheTitle},
    {"removeAvatarCacheText", &LangStrings::removeAvatarCacheText},
    {"notifAvatarCacheRemovalSuccess", &LangStrings::notifAvatarCacheRemovalSuccess},
    {"notifAvatarCacheRemovalFailTitle", &LangStrings::notifAvatarCacheRemovalFailTitle},
    {"notifAvatarCacheRemovalFailText", &LangStrings::notifAvatarCacheRemovalFailText},
    {"notifVehicleUnlocked", &LangStrings::notifVehicleUnlocked},
    {"notifVehicleLocked", &LangStrings::notifVehicleLocked},
    {"notifVehicleSpawned", &LangStrings::notifVehicleSpawned},
    {"notifVehicleRemoved", &LangStrings::notifVehicleRemoved},
    {"hintSleepInThisVehicle", &LangStrings::hintSleepInThisVehicle},
    {"hintGetOutOfTheVehicle", &LangStrings::hintGetOutOfTheVehicle},
    {"errorCannotSleepTitle", &LangStrings::errorCannotSleepTitle},
    {"errorCannotSleepText", &LangStrings::errorCannotSleepText},
    {"errorFlashlightsDontWorkOnThisLevel", &LangStrings::errorFlashlightsDontWorkOnThisLevel},
    {"notifYouAreSinking", &LangStrings::notifYouAreSinking},
    {"promptEnterOfflineModeTitle", &LangStrings::promptEnterOfflineModeTitle},
    {"promptEnterOfflineModeText", &LangStrings::promptEnterOfflineModeText},
    {"errorFeatureNotAvailableInOfflineModeTitle", &LangStrings::errorFeatureNotAvailableInOfflineModeTitle},
    {"errorFeatureNotAvailableInOfflineModeText", &LangStrings::errorFeatureNotAvailableInOfflineModeText},
    {"promptBadContentTitle", &LangStrings::promptBadContentTitle},
    {"promptBadContentText", &LangStrings::promptBadContentText},
    {"errorCustomizationUnavailableTitle", &LangStrings::errorCustomizationUnavailableTitle},
    {"errorCustomizationUnavailableText", &LangStrings::errorCustomizationUnavailableText},
    {"nameZoghal", &LangStrings::nameZoghal},
    {"nameShatranj", &LangStrings::nameShatranj},
    {"nameSmiler", &LangStrings::nameSmiler},
    {"nameSkinStealer", &LangStrings::nameSkinStealer},
    {"nameWretch", &LangStrings::nameWretch},
    {"namePartygoer", &LangStrings::namePartygoer},
    {"hintPlayer", &LangStrings::hintPlayer},
    {"hintSafeEntity", &LangStrings::hintSafeEntity},
    {"hintHostileEntity", &LangStrings::hintHostileEntity},
    {"hintPick", &LangStrings::hintPick},
    {"hintUse", &LangStrings::hintUse},
    {"notifThisDoorIsLocked", &LangStrings::notifThisDoorIsLocked},
    {"errorPermaBanTitle", &LangStrings::errorPermaBanTitle},
    {"errorPermaBanText", &LangStrings::errorPermaBanText},
    {"errorUpdateTheGameTitle", &LangStrings::errorUpdateTheGameTitle},
    {"errorUpdateTheGameText", &LangStrings::errorUpdateTheGameText},
    {"errorFailedNetworkOperationAfterTenTries", &LangStrings::errorFailedNetworkOperationAfterTenTries},
    {"errorTooManyRequestsTitle", &LangStrings::errorTooManyRequestsTitle},
    {"errorTooManyRequestsText", &LangStrings::errorTooManyRequestsText},
    {"errorUsernameTooShort", &LangStrings::errorUsernameTooShort},
    {"errorIllegalUsername", &LangStrings::errorIllegalUsername},
    {"errorUsernameTaken", &LangStrings::errorUsernameTaken},
    {"errorUsernameBanned", &LangStrings::errorUsernameBanned},
    {"errorPasswordTooShort", &LangStrings::errorPasswordTooShort},
    {"notifAccountCreatedSuccessfully", &LangStrings::notifAccountCreatedSuccessfully},
    {"errorUsernameDoesntExist", &LangStrings::errorUsernameDoesntExist},
    {"errorAccountLockedTitle", &LangStrings::errorAccountLockedTitle},
    {"errorAccountLockedText", &LangStrings::errorAccountLockedText},
    {"errorPasswordIsWrong", &LangStrings::errorPasswordIsWrong},
    {"errorTryLeft", &LangStrings::errorTryLeft},
    {"errorTriesLeft", &LangStrings::errorTriesLeft},
    {"notifNoAutologin", &LangStrings::notifNoAutologin},
    {"errorEmailTooShort", &LangStrings::errorEmailTooShort},
    {"errorEmailMustContainAnAtSign", &LangStrings::errorEmailMustContainAnAtSign},
    {"errorEmailContainsIllegalCharacters", &LangStrings::errorEmailContainsIllegalCharacters},
    {"errorEmailDoesntMatchTitle", &LangStrings::errorEmailDoesntMatchTitle},
    {"errorEmailDoesntMatchText", &LangStrings::errorEmailDoesntMatchText},
    {"errorCodeAlreadySentTitle", &LangStrings::errorCodeAlreadySentTitle},
    {"errorCodeAlreadySentText", &LangStrings::errorCodeAlreadySentText},
    {"errorSendingEmailTitle", &LangStrings::errorSendingEmailTitle},
    {"errorSendingEmailText", &LangStrings::errorSendingEmailText},
    {"notifCodeSent", &LangStrings::notifCodeSent},
    {"errorCodeMustBeSevenCharacters", &LangStrings::errorCodeMustBeSevenCharacters},
    {"errorCodeOldTitle", &LangStrings::errorCodeOldTitle},
    {"errorCodeOldText", &LangStrings::errorCodeOldText},
    {"promptLogoutTitle", &LangStrings::promptLogoutTitle},
    {"promptLogoutText", &LangStrings::promptLogoutText},
    {"notifNothingToEdit", &LangStrings::notifNothingToEdit},
    {"errorEmailExistsTitle", &LangStrings::errorEmailExistsTitle},
    {"errorEmailExistsText", &LangStrings::errorEmailExistsText},
    {"proAccountTitle", &LangStrings::proAccountTitle},
    {"proAccountText", &LangStrings::proAccountText},
    {"errorCooldownTitle", &LangStrings::errorCooldownTitle},
    {"errorCooldownText", &LangStrings::errorCooldownText},
    {"notifChangesAppliedSuccessfully", &LangStrings::notifChangesAppliedSuccessfully},
    {"errorWrongCode", &LangStrings::errorWrongCode},
    {"notifProgressUploadedSuccessfully", &LangStrings::notifProgressUploadedSuccessfully},
    {"errorIllegalCharacterInMessage", &LangStrings::errorIllegalCharacterInMessage},
    {"notifAutoExiting", &LangStrings::notifAutoExiting},
    {"errorEnterARoomName", &LangStrings::errorEnterARoomName},
    {"errorSelfReport", &LangStrings::errorSelfReport},
    {"notifReportSent", &LangStrings::notifReportSent},
    {"errorFileOperationTitle", &LangStrings::errorFileOperationTitle},
    {"errorFileOperationText", &LangStrings::errorFileOperationText},
};

// Taken from the table itself, so the loops, the size of kKeys and the field check below follow
// when a row is added or removed. The table has 190 rows, one for each of the 190 fields.
constexpr std::size_t kEntryCount = std::size(kEntries);

// Compares every pair of rows and fails on the first repeat. It is constexpr so that the
// static_assert below can run it during the build; at run time it costs nothing.
constexpr bool EntriesAreDistinct() {
    for (std::size_t i = 0; i < kEntryCount; ++i) {
        // Starting at i + 1 visits each pair once and never compares a row with itself, which
        // would always count as a repeat. Three rows would give the pairs (0,1), (0,2) and (1,2);
        // 190 rows give 190 * 189 / 2 = 17955.
        for (std::size_t j = i + 1; j < kEntryCount; ++j) {
            // Either kind of repeat is enough to fail. With a repeated field, the later row would
            // overwrite the text stored by the earlier one in LoadFrom; with a repeated key, two
            // fields would be filled from the same entry. Both are typical of a row that was
            // copied and only half edited.
            if (kEntries[i].key == kEntries[j].key || kEntries[i].field == kEntries[j].field) {
                return false;
            }
        }
    }
    return true;
}

// Has to hold for the size check that follows to mean anything: a field listed twice could
// otherwise make up for one that is not listed at all, and the counts would still agree.
static_assert(EntriesAreDistinct(), "every key and every field must appear once");
// Counts the fields by size, which works because the struct holds nothing but std::string members
// and so has no padding. If a std::string takes 32 bytes, 190 fields and 190 rows both give 6080;
// a field added without a row makes the struct 6112 and the build stops. Since the rows name
// distinct fields, equal counts mean that each field has exactly one row. A data member of another
// type would upset this sum. The order of the rows is not compared with the order of the fields.
static_assert(sizeof(LangStrings) == kEntryCount * sizeof(std::string),
              "every field of LangStrings must have an entry");

// The key column copied out of kEntries during the build. A span needs its elements side by side,
// and in kEntries a member pointer sits between one key and the next, so Keys could not return a
// view of that table directly. The lambda is called on the spot because the array has to be filled
// in a loop and still be a constant.
constexpr auto kKeys = [] {
    std::array<std::string_view, kEntryCount> keys{};
    for (std::size_t i = 0; i < kEntryCount; ++i) {
        // Keeps the row order, so kKeys[i] belongs to kEntries[i]: index 0 is "PromptQuitTitle".
        // Keys promises declaration order, which holds as long as new rows are put at the same
        // place as their fields in the header.
        keys[i] = kEntries[i].key;
    }
    return keys;
}();

}  // namespace

// Calls lookup once per row, in table order, and replaces the old text of each field, so it can be
// run again on a filled object, for example with a lookup for another language. There is no
// rollback: if lookup throws partway, the fields of earlier rows keep their new texts and the rest
// keep their old ones. An empty std::function throws std::bad_function_call on the first row,
// before any field has changed.
void LangStrings::LoadFrom(const std::function<std::string(std::string_view key)>& lookup) {
    for (const Entry& entry : kEntries) {
        // The member access binds tighter than the pointer-to-member operator, so this reads as
        // this->*(entry.field): the field that the row points to, within the current object. An
        // empty result is stored too and replaces whatever text was there.
        this->*entry.field = lookup(entry.key);
    }
}

// Needs no instance and no earlier LoadFrom, since the keys are fixed at build time. It yields the
// same names that LoadFrom passes to lookup, so a caller can use it to prepare or check a string
// table beforehand.
std::span<const std::string_view> LangStrings::Keys() {
    // The span refers to a constant with static storage, so callers may keep it and nothing is
    // copied or allocated.
    return kKeys;
}

// Returns a reference into the per-peer state store, not a copy, so a LoadFrom called through it
// updates the stored strings in place. Copying the result into a local would detach it from later
// loads.
LangStrings& LangStrings::Get() { return plat::PeerState<LangStrings>(); }

}  // namespace game
