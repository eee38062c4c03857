/*
 * Holds the interface texts as plain public strings, so code picks a text by member name and a
 * misspelt name fails to compile instead of failing at lookup. The struct does not know where the
 * texts come from: LoadFrom is given a function that turns a key into a text, and Keys tells in
 * advance which keys it will ask for. Get reaches the instance that belongs to the current peer. A
 * new object has only empty strings, so LoadFrom has to run before the texts are shown.
 */
#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace game {

// Localised interface texts, one per entry of the string table. Each field is
// read from the entry whose key equals the field name, except for nine fields
// with keys of their own (the prompt texts and the shop's item texts); the
// key table lives in LangStrings.cpp.
struct LangStrings {
    // This field and the next five are read from keys that begin with a capital P: promptQuitTitle
    // comes from "PromptQuitTitle". Each member here must be a std::string with a row in the key
    // table, because a compile-time check compares the size of the struct with the number of rows.
    std::string promptQuitTitle;
    std::string promptQuitMessage;
    std::string promptLinkTitle;
    std::string promptLinkMessage;
    std::string promptBackToMenuTitle;
    std::string promptBackToMenuMessage;
    // From here on key and field name match again, including the small p, apart from the three
    // item texts further down.
    std::string promptResetAllSettingsTitle;
    std::string promptResetAllSettingsMessage;
    std::string error404Title;
    std::string error404Message;
    std::string errorLoggedOutTitle;
    std::string errorLoggedOutMessage;
    std::string errorBanTitle;
    std::string errorBanMessage;
    std::string errorUnknownTitle;
    std::string errorUnknownMessage;
    std::string error500Title;
    std::string error500Message;
    std::string errorNetworkTitle;
    std::string errorNetworkMessage;
    std::string errorConnectionTitle;
    std::string errorConnectionMessage;
    std::string errorServerNameTakenTitle;
    std::string errorServerNameTakenMessage;
    std::string errorGameNotFoundTitle;
    std::string errorGameNotFoundMessage;
    std::string errorCCUTitle;
    std::string errorCCUMessage;
    std::string errorGameFullTitle;
    std::string errorGameFullMessage;
    std::string errorAuthTitle;
    std::string errorAuthMessage;
    std::string notifPlayerLeft;
    std::string notifPlayerJoined;
    std::string uiPlayersListTitle;
    std::string addedToInventory;
    std::string amount;
    std::string inventoryCapacityAlert;
    // The capital N is part of the key as well, here and in the next field, so changing the case
    // only in the table would ask lookup for a different entry.
    std::string NoItemAlert;
    std::string NoDropSpaceAlert;
    std::string cantDropKnifeAlert;
    std::string itemUsed;
    std::string died;
    std::string won;
    std::string payoutYouGot;
    std::string payoutChips;
    // The three numbered texts are separate fields, not an array, so code that chooses between
    // them has to name each one.
    std::string payoutX1Chips;
    std::string payoutX2Chips;
    std::string payoutX3Chips;
    std::string payoutDontNeedRank;
    std::string payoutDidntGetAnything;
    std::string payoutRank;
    std::string payoutMoreHPMoreRank;
    std::string privateRoomIllegalCharacter;
    std::string healthAlreadyFullTitle;
    std::string healthAlreadyFullMessage;
    std::string comingSoonTitle;
    std::string comingSoonMessage;
    std::string banAppealTitle;
    std::string banAppealMessage;
    std::string setRegionPromptTitle;
    std::string setRegionPromptMessage;
    std::string youAreNotTheOwnerMessage;
    std::string vehicleFullCapacityMessage;
    // Read from "itemAlreadyEquipped", not from a key with the field's name. A string table that
    // offers only "skinAlreadyEquipped" would not be asked for it.
    std::string skinAlreadyEquipped;
    // Read from the key "itemApplied".
    std::string skinApplied;
    // Read from the key "rankPrivilege", which lacks the word Skin. It is the last of the nine
    // fields whose key differs.
    std::string rankSkinPrivilege;
    std::string notEnoughRankTitle;
    std::string notEnoughRankMessage;
    std::string notEnoughChipsTitle;
    std::string notEnoughChipsMessage;
    std::string buyingPromptTitle;
    std::string buyingPromptMessage;
    // The knife and flashlight texts come in pairs of title and message, one pair per item. A new
    // item needs two fields here and two rows in the table.
    std::string VORKnifeTitle;
    std::string VORKnifeMessage;
    std::string KELKnifeTitle;
    std::string KELKnifeMessage;
    std::string PelmarKnifeTitle;
    std::string PelmarKnifeMessage;
    std::string PelmarGlintKnifeTitle;
    std::string PelmarGlintKnifeMessage;
    std::string TessalKnifeTitle;
    std::string TessalKnifeMessage;
    std::string VORFlashlightTitle;
    std::string VORFlashlightMessage;
    std::string KELFlashlightTitle;
    std::string KELFlashlightMessage;
    std::string PelmarFlashlightTitle;
    std::string PelmarFlashlightMessage;
    std::string TessalFlashlightTitle;
    std::string TessalFlashlightMessage;
    std::string kickedByAdminTitle;
    std::string kickedByAdminMessage;
    std::string skinNotAvailableTitle;
    std::string skinNotAvailableMessage;
    std::string pageNumberOutOfBounds;
    std::string errorTooManyChipsCollected;
    std::string errorHaveItemMaximumReached;
    std::string errorSlowDownVehicleBeforeExiting;
    std::string errorTooManyItemsDroppedInThisLevel;
    std::string errorFriendlyFireIsOff;
    std::string removeTolvaneAccountTitle;
    // Many of the later pairs end in Text where the earlier ones end in Message. The keys follow
    // the same endings, so the suffix must be taken from the field and not assumed.
    std::string removeTolvaneAccountText;
    std::string removeAvatarCacheTitle;
    std::string removeAvatarCacheText;
    std::string notifAvatarCacheRemovalSuccess;
    std::string notifAvatarCacheRemovalFailTitle;
    std::string notifAvatarCacheRemovalFailText;
    std::string notifVehicleUnlocked;
    std::string notifVehicleLocked;
    std::string notifVehicleSpawned;
    std::string notifVehicleRemoved;
    std::string hintSleepInThisVehicle;
    std::string hintGetOutOfTheVehicle;
    std::string errorCannotSleepTitle;
    std::string errorCannotSleepText;
    std::string errorFlashlightsDontWorkOnThisLevel;
    std::string notifYouAreSinking;
    std::string promptEnterOfflineModeTitle;
    std::string promptEnterOfflineModeText;
    std::string errorFeatureNotAvailableInOfflineModeTitle;
    std::string errorFeatureNotAvailableInOfflineModeText;
    std::string promptBadContentTitle;
    std::string promptBadContentText;
    std::string errorCustomizationUnavailableTitle;
    std::string errorCustomizationUnavailableText;
    std::string nameZoghal;
    std::string nameShatranj;
    std::string nameSmiler;
    std::string nameSkinStealer;
    std::string nameWretch;
    std::string namePartygoer;
    std::string hintPlayer;
    std::string hintSafeEntity;
    std::string hintHostileEntity;
    std::string hintPick;
    std::string hintUse;
    std::string notifThisDoorIsLocked;
    std::string errorPermaBanTitle;
    std::string errorPermaBanText;
    std::string errorUpdateTheGameTitle;
    std::string errorUpdateTheGameText;
    std::string errorFailedNetworkOperationAfterTenTries;
    std::string errorTooManyRequestsTitle;
    std::string errorTooManyRequestsText;
    std::string errorUsernameTooShort;
    std::string errorIllegalUsername;
    std::string errorUsernameTaken;
    std::string errorUsernameBanned;
    std::string errorPasswordTooShort;
    std::string notifAccountCreatedSuccessfully;
    std::string errorUsernameDoesntExist;
    std::string errorAccountLockedTitle;
    std::string errorAccountLockedText;
    std::string errorPasswordIsWrong;
    // Singular and plural are two independent entries; nothing here chooses between them, so the
    // code that shows the text must do so.
    std::string errorTryLeft;
    std::string errorTriesLeft;
    std::string notifNoAutologin;
    std::string errorEmailTooShort;
    std::string errorEmailMustContainAnAtSign;
    std::string errorEmailContainsIllegalCharacters;
    std::string errorEmailDoesntMatchTitle;
    std::string errorEmailDoesntMatchText;
    std::string errorCodeAlreadySentTitle;
    std::string errorCodeAlreadySentText;
    std::string errorSendingEmailTitle;
    std::string errorSendingEmailText;
    std::string notifCodeSent;
    std::string errorCodeMustBeSevenCharacters;
    std::string errorCodeOldTitle;
    std::string errorCodeOldText;
    std::string promptLogoutTitle;
    std::string promptLogoutText;
    std::string notifNothingToEdit;
    std::string errorEmailExistsTitle;
    std::string errorEmailExistsText;
    std::string proAccountTitle;
    std::string proAccountText;
    std::string errorCooldownTitle;
    std::string errorCooldownText;
    std::string notifChangesAppliedSuccessfully;
    std::string errorWrongCode;
    std::string notifProgressUploadedSuccessfully;
    std::string errorIllegalCharacterInMessage;
    std::string notifAutoExiting;
    std::string errorEnterARoomName;
    std::string errorSelfReport;
    std::string notifReportSent;
    std::string errorFileOperationTitle;
    // Position matters when adding a field: Keys lists the table's rows in their own order, so the
    // new row belongs at the matching place there for the declaration order to hold. The build
    // notices a missing row but not a misplaced one.
    std::string errorFileOperationText;

    // Sets every field from lookup(key); whatever lookup returns is stored as-is.
    void LoadFrom(const std::function<std::string(std::string_view key)>& lookup);

    // The string-table keys of all fields, in declaration order.
    static std::span<const std::string_view> Keys();

    // This peer's strings.
    static LangStrings& Get();
};

}  // namespace game
