#pragma once
// The account panel of the menu: shows the account, edits the user name,
// password and e-mail (a new address is confirmed with a 7-character code),
// changes the profile picture, switches remember-me (off logs out and
// quits), logs out on request and moves an account with 10,000,000 rank
// points to "PRO". With `startup` set it is the start-up scene's
// new-password step of the password reset and sends only the password.
//
// One request at a time over the panel's backend channel; the account
// actions share the screens' limit of 21 a minute.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/account/BackendRequest.h"
#include "game/account/RequestLimiter.h"
#include "platform/core/Assets.h"
#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/Routine.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Sprite.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"

namespace game {

class SaveAndLoad;
struct ShortAccountRecord;

class TolvaneAccountSettings : public plat::Component {
public:
    // ---- scene values ----
    std::string gameName;  // empty: the deployment's
    bool startup = false;
    plat::Ref<plat::ui::Text> displayUsername, displayEmail, displayEditDate, displayCreationDate;
    plat::Ref<plat::ui::InputField> newUsername, newPassword, newEmail;
    plat::Ref<plat::ui::Toggle> autoLogin;
    plat::Ref<plat::GameObject> resetCodePanel;
    plat::Ref<plat::ui::InputField> resetCode;
    plat::Ref<plat::GameObject> emailAlert;
    std::vector<plat::AssetRef<plat::ui::Sprite>> profilePics;
    plat::Ref<plat::ui::Image> profilePictureImage;

    // ---- state ----
    RequestLimiter limiter;  // requestNumber, maximumNumberOfRequests
    BackendChannel channel;  // currentWebRequest, currentForm, retries
    plat::Ref<SaveAndLoad> saveAndLoad;
    bool dontShowNotif = false;

    static constexpr int32_t kProRankPoints = 10'000'000;
    static constexpr const char* kRestrictionTitle = "Admin or Moderator Restriction";
    static constexpr const char* kRestrictionMessage =
        "Admins and moderators cannot edit their account. Please contact Krevik on Discord to change your account "
        "information.";

    // What the menu panel's checks say of the typed fields: the notification
    // of the first that fails, nothing when all pass.
    static std::optional<std::string> CheckEdit(std::string_view username, std::string_view password,
                                                std::string_view email);
    // The picture of an index; an index outside the list shows picture 1.
    static plat::AssetRef<plat::ui::Sprite> PictureAt(const std::vector<plat::AssetRef<plat::ui::Sprite>>& pictures,
                                                      int32_t index);

    // ---- bound to the panel's controls ----
    void SetPFPIndexTo(int index);
    void Edit();
    void AutoLoginChanged();
    void LogMeout();
    void PasteIntoResetCode();
    void MakeResetCodeAllCaps();
    void ResetCodeCheck();
    void ShowInfo();

    void OnStart() override;

    static void Describe(auto& t) {
        using T = TolvaneAccountSettings;
        t.Field("gameName", &T::gameName).Field("startup", &T::startup);
        t.Field("displayUsername", &T::displayUsername).Field("displayEmail", &T::displayEmail);
        t.Field("displayEditDate", &T::displayEditDate).Field("displayCreationDate", &T::displayCreationDate);
        t.Field("newUsername", &T::newUsername).Field("newPassword", &T::newPassword);
        t.Field("newEmail", &T::newEmail).Field("autoLogin", &T::autoLogin);
        t.Field("resetCodePanel", &T::resetCodePanel).Field("resetCode", &T::resetCode);
        t.Field("emailAlert", &T::emailAlert).Field("profilePics", &T::profilePics);
        t.Field("profilePictureImage", &T::profilePictureImage);
        t.Method("SetPFPIndexTo", &T::SetPFPIndexTo).Method("Edit", &T::Edit);
        t.Method("AutoLoginChanged", &T::AutoLoginChanged).Method("LogMeout", &T::LogMeout);
        t.Method("PasteIntoResetCode", &T::PasteIntoResetCode);
        t.Method("MakeResetCodeAllCaps", &T::MakeResetCodeAllCaps);
        t.Method("ResetCodeCheck", &T::ResetCodeCheck);
    }

private:
    // What an edit sends, taken when the player presses apply.
    struct EditForm {
        std::string username, password, email;
    };
    enum class Action { Picture, Edit, Upgrade, RememberMe, Logout };

    std::string GameName() const;
    std::string DeviceIdField() const;
    BackendRequest AccountRequest(const Endpoint& endpoint, const char* status, Action action) const;
    // The short account record of a success; false when it did not read or
    // carried a ban (then already shown).
    bool StoreRecordOfSuccess(const BackendReply& reply);
    BackendRequest AutologinRequest(const Endpoint& endpoint, Action action) const;
    bool AutologinApplied(const BackendReply& reply);
    void RefreshCard();
    void HandleOwnError(const std::string& error);

    plat::Routine ApplyProfilePicture(int index);
    plat::Routine EditStart(EditForm form);
    plat::Routine UpgradeToPro();
    plat::Routine RememberMe();
    plat::Routine Logout();
    plat::Routine ResetCodeCheckStart(std::string code, std::string email);
    plat::Routine ShowEmailAgainAfterASecond();
};

}  // namespace game
