#pragma once
// The request conventions every backend-talking component shares.
//
// A component owns one BackendChannel: its retry counter, its one request in
// flight and the latest request and form. An action runs
//
//     BackendReply reply = co_await channel.Run(request);
//
// inside one of the component's routines. Run shows the loading panel,
// builds the form afresh for every attempt (the token always last), sends,
// retries transport failures by the endpoint's class, and reads the reply in
// the fixed order: the 404 text, the component's own error texts, "Logged
// out!", success, anything else. A second action while one is in flight is
// ignored; stopping the routine aborts its request.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "game/account/BackendPaths.h"
#include "platform/core/Routine.h"
#include "platform/web/Form.h"
#include "platform/web/HttpClient.h"

namespace game {

enum class RetryClass {
    Long,       // up to 11 retries, 1 s apart
    Short,      // up to 5 retries, 1 s apart
    Immediate,  // up to 11 retries, at once
    None,       // one send; a failure is left to the component
};

// What the reply "Error 404: Page Not Found!" shows.
enum class NotFoundPanel {
    None,     // not checked
    Unknown,  // errorUnknownTitle / errorUnknownMessage
    English,  // "Unexpected Error" and the contact address
    Error404  // error404Title / error404Message
};

enum class SuccessRule { Equals, Contains, Any };

// One row of the endpoint index.
struct Endpoint {
    std::string_view path;  // under the backend base; empty for a settings link
    bool post = true;
    RetryClass retry = RetryClass::Long;
    NotFoundPanel notFound = NotFoundPanel::Unknown;
    bool loggedOut = false;      // reads "Logged out!"
    bool resetsRetries = true;  // a reply sets the counter back to 0
};

namespace endpoints {
inline constexpr Endpoint BannedDevices{paths::BannedDevices, false, RetryClass::Long, NotFoundPanel::None, false, false};
inline constexpr Endpoint GameVersionFile{"", false, RetryClass::Long, NotFoundPanel::None, false, false};
inline constexpr Endpoint DebugVersionFile{"", false, RetryClass::Long, NotFoundPanel::None, false, false};
inline constexpr Endpoint CheckUsername{paths::CheckUsername};
inline constexpr Endpoint Register{paths::Register, true, RetryClass::Immediate};
inline constexpr Endpoint Login{paths::Login};
inline constexpr Endpoint AutoLogin{paths::AutoLogin};
inline constexpr Endpoint CheckEmail{paths::CheckEmail};
inline constexpr Endpoint CheckResetCode{paths::CheckResetCode};
inline constexpr Endpoint Edit{paths::Edit, true, RetryClass::Long, NotFoundPanel::Unknown, true};
inline constexpr Endpoint EditPfp{paths::EditPfp, true, RetryClass::Long, NotFoundPanel::Unknown, true};
inline constexpr Endpoint UpgradeToPro{paths::UpgradeToPro, true, RetryClass::Long, NotFoundPanel::Unknown, true};
inline constexpr Endpoint RememberMe{paths::RememberMe};
inline constexpr Endpoint Logout{paths::Logout};
inline constexpr Endpoint RegisterDiscord{paths::RegisterDiscord, true, RetryClass::Immediate, NotFoundPanel::English};
inline constexpr Endpoint CheckDiscordCode{paths::CheckDiscordCode, true, RetryClass::Long, NotFoundPanel::English};
inline constexpr Endpoint NewsFile{"", false, RetryClass::Immediate, NotFoundPanel::None, false, false};
inline constexpr Endpoint AppealStart{paths::AppealStart, true, RetryClass::Long, NotFoundPanel::Unknown, true};
inline constexpr Endpoint Progress{paths::Progress, true, RetryClass::Short, NotFoundPanel::Unknown, true};
inline constexpr Endpoint BanPlayer{paths::BanPlayer, true, RetryClass::Long, NotFoundPanel::English};
inline constexpr Endpoint PromotePlayer{paths::PromotePlayer, true, RetryClass::Long, NotFoundPanel::English};
inline constexpr Endpoint PlayerReport{paths::PlayerReport};
inline constexpr Endpoint UserInfo{paths::UserInfo, true, RetryClass::Long, NotFoundPanel::Error404, true};
inline constexpr Endpoint DiscountFile{"", false, RetryClass::Long, NotFoundPanel::None, false, false};
inline constexpr Endpoint SkinsOfThisUser{paths::SkinsOfThisUser, true, RetryClass::Long, NotFoundPanel::Unknown, true};
inline constexpr Endpoint BuyOrApplySkin{paths::BuyOrApplySkin, true, RetryClass::Long, NotFoundPanel::English, true};
inline constexpr Endpoint UpdateEmotes{paths::UpdateEmotes, true, RetryClass::Long, NotFoundPanel::Unknown, true};
inline constexpr Endpoint AvatarShowcase{paths::AvatarShowcase, true, RetryClass::Short};
inline constexpr Endpoint LikeDislike{paths::LikeDislike, true, RetryClass::Short, NotFoundPanel::English};
inline constexpr Endpoint AvatarCommentary{paths::AvatarCommentary, true, RetryClass::Long, NotFoundPanel::English};
inline constexpr Endpoint Donors{paths::Donors, false, RetryClass::None, NotFoundPanel::None, false, true};
}  // namespace endpoints

// One action's request, as the owning component describes it.
struct BackendRequest {
    Endpoint endpoint;
    std::string link;     // a full address for the settings' links; else base + path
    std::string status;   // loading status of each attempt; empty: the panel is not touched
    bool keepStatusOnRetry = false;  // keep `status` while retrying
    bool vpnHint = false;            // the start-up and Discord retry status adds the VPN line
    bool silent = false;             // no loading panel at all
    std::string giveUpNotice;        // empty: errorFailedNetworkOperationAfterTenTries
    // Replies the component handles itself, compared exactly or by "contains".
    std::vector<std::string> ownErrors;
    std::vector<std::string> ownErrorsContaining;
    SuccessRule success = SuccessRule::Contains;
    // The panel for an unexpected reply; empty: the localised unknown pair.
    std::string unexpectedTitle, unexpectedMessage;
    // Fills the form's fields, in order, for each attempt (the token is added
    // after them). False sends nothing (a hash could not be made).
    std::function<bool(plat::web::Form&)> buildForm;
};

enum class ReplyKind {
    Ignored,     // another request of the component was in flight
    NotSent,     // no settings, or the form could not be built
    GaveUp,      // transport failures used up the retries (already reported)
    Aborted,     // the request was aborted
    NotFound,    // "Error 404: Page Not Found!" (panel shown)
    OwnError,    // one of the component's texts: `ownError` says which
    LoggedOut,   // "Logged out!" (panel shown, authentication spoiled)
    Success,
    Unexpected,  // anything else (panel shown, reply logged)
};

struct BackendReply {
    ReplyKind kind = ReplyKind::Ignored;
    std::string text;      // the reply as received
    std::string ownError;  // the matched own error text
    std::shared_ptr<plat::web::HttpRequest> request;
};

// The vpn line the start-up and Discord components add to the retry status.
inline constexpr const char* kVpnHint = "\n<b><color=white>(Use a VPN if this happens a lot)</b></color>";
inline constexpr const char* kRetryStatus = "Failed to connect. Retrying...";
inline constexpr const char* kNotFoundReply = "Error 404: Page Not Found!";
inline constexpr const char* kLoggedOutReply = "Logged out!";
inline constexpr const char* kNoUserReply = "Username does not exist!";

class BackendChannel {
public:
    BackendChannel();

    int32_t Retries() const;
    void SetRetries(int32_t retries);
    // A request of this component is in flight (or waiting to retry).
    bool Busy() const;
    // The latest request and form.
    std::shared_ptr<plat::web::HttpRequest> CurrentWebRequest() const;
    const plat::web::Form& CurrentForm() const;

    plat::Task<BackendReply> Run(BackendRequest request);

private:
    struct State;
    struct BusyScope;
    std::shared_ptr<State> state;
};

// How a reply reads under a request's rules, without any effect.
ReplyKind ClassifyReply(std::string_view reply, const BackendRequest& request, std::string* ownError = nullptr);
// The retry rule: whether a failure with `retries` so far is retried.
bool RetriesAfter(RetryClass retry, int32_t retries);
// The English pair of the not-found and unexpected-reply panels.
std::string EnglishNotFoundMessage();
// "Error: " and the reply, at most 200 characters of it, with the token,
// hashes and the account id blanked out.
void LogUnexpectedReply(std::string_view reply);
// The request's unexpected-reply panel and the log line: for anything else,
// and for a success reply whose record does not read (nothing is stored).
void ReportUnexpectedReply(const BackendRequest& request, std::string_view reply);

}  // namespace game
