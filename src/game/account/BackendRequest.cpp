/*
 * Runs one backend request at a time per channel, from building the form to sorting the reply into
 * a ReplyKind. Run repeats the attempt on transport failures as far as the endpoint's retry class
 * allows, while an answered request goes once through ClassifyReply. General problems are shown
 * here, whereas own errors and successes are left to the caller. The retry count, busy flag,
 * current request and current form sit in a shared State, which both the channel and a running Run
 * hold. Unexpected replies are logged after known hashes and secrets have been blanked.
 */
#include "game/account/BackendRequest.h"

#include "game/account/BackendSettings.h"
#include "game/core/AccountInfo.h"
#include "game/core/LangStrings.h"
#include "game/core/UIStuff.h"
#include "platform/core/World.h"
#include "platform/web/Bcrypt.h"

namespace game {

// Shared ownership lets a Run in progress finish or unwind even if the component that owns the
// channel is destroyed first.
struct BackendChannel::State {
    int32_t retries = 0;
    bool busy = false;
    std::shared_ptr<plat::web::HttpRequest> currentWebRequest;
    plat::web::Form currentForm;
};

// Marks the channel busy for the life of one action, however it ends.
struct BackendChannel::BusyScope {
    explicit BusyScope(std::shared_ptr<State> s) : state(std::move(s)) { state->busy = true; }
    // Also runs when a stopped routine's frame is destroyed, so the channel does not stay busy
    // after a cancelled request.
    ~BusyScope() { state->busy = false; }
    // A copy would clear the flag when it dies, while the original action is still running.
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;
    std::shared_ptr<State> state;
};

namespace {

BackendReply Reply(ReplyKind kind, std::shared_ptr<plat::web::HttpRequest> request = {}) {
    BackendReply reply;
    reply.kind = kind;
    reply.request = std::move(request);
    return reply;
}

// Aborts the request when the routine that waits for it is stopped.
struct AbortUnlessDone {
    explicit AbortUnlessDone(std::shared_ptr<plat::web::HttpRequest> r) : request(std::move(r)) {}
    ~AbortUnlessDone() {
        // After a normal wait the request is done and this does nothing. It acts when the frame is
        // destroyed in the middle of the wait.
        if (request && !request->Done()) request->Abort();
    }
    AbortUnlessDone(const AbortUnlessDone&) = delete;
    AbortUnlessDone& operator=(const AbortUnlessDone&) = delete;
    std::shared_ptr<plat::web::HttpRequest> request;
};

bool IsBcryptChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '/';
}

// Blanks every "$2?$NN$" hash, salt or part of one.
void RedactBcrypt(std::string& text) {
    size_t pos = 0;
    while ((pos = text.find("$2", pos)) != std::string::npos) {
        size_t end = pos + 2;
        // The version letter is optional, so "$2$" matches as well as "$2b$".
        if (end < text.size() && text[end] >= 'a' && text[end] <= 'z') ++end;
        if (end >= text.size() || text[end] != '$') {
            // Not a hash, as in "$25": the search goes on behind the part already read, which
            // guarantees progress.
            pos = end;
            continue;
        }
        ++end;
        while (end < text.size() && (IsBcryptChar(text[end]) || text[end] == '$')) ++end;
        text.replace(pos, end - pos, "***");
        pos += 3;
    }
}

void ReplaceAll(std::string& text, std::string_view secret) {
    // Very short values would blank ordinary text, and an empty one would match at every position
    // and keep the loop running forever.
    if (secret.size() < 4) return;
    size_t pos = 0;
    while ((pos = text.find(secret, pos)) != std::string::npos) {
        text.replace(pos, secret.size(), "***");
        pos += 3;
    }
}

void ShowNotFound(NotFoundPanel panel) {
    const LangStrings& s = LangStrings::Get();
    switch (panel) {
        case NotFoundPanel::None: break;
        case NotFoundPanel::Unknown: UIStuff::ShowError(s.errorUnknownTitle, s.errorUnknownMessage); break;
        case NotFoundPanel::Error404: UIStuff::ShowError(s.error404Title, s.error404Message); break;
        case NotFoundPanel::English: UIStuff::ShowError("Unexpected Error", EnglishNotFoundMessage()); break;
    }
}

}  // namespace

// The argument is the number of retries already made. Counting from 0, Long and Immediate allow 11
// retries after the first attempt, Short allows 5.
bool RetriesAfter(RetryClass retry, int32_t retries) {
    switch (retry) {
        case RetryClass::Long:
        case RetryClass::Immediate: return retries <= 10;
        case RetryClass::Short: return retries < 5;
        case RetryClass::None: return false;
    }
    return false;
}

std::string EnglishNotFoundMessage() {
    const auto& settings = BackendSettings::Get();
    return "An unexpected error has occured! Please update your game or contact the developer at " +
           (settings.values ? settings.values->contactAddress : std::string());
}

void LogUnexpectedReply(std::string_view reply) {
    std::string text(reply);
    // Longest first: whole hashes (the hashed device, password hashes, ids),
    // their hash parts, the account id, then the deployment's secrets.
    plat::World& world = plat::World::CurrentRef();
    for (const auto& hash : world.State<plat::web::BcryptMemo>().Hashes()) {
        ReplaceAll(text, hash);
        // The first 29 characters of a bcrypt hash are its version, cost and salt; the 31 after
        // them are the hash itself. Blanking this part before the whole would leave the front
        // behind, since the full text would no longer match.
        ReplaceAll(text, std::string_view(hash).substr(29));
    }
    ReplaceAll(text, AccountInfo::Get().id);
    const auto& settings = BackendSettings::Get();
    if (settings.values) {
        for (const auto& secret : settings.values->Secrets()) ReplaceAll(text, secret);
    }
    RedactBcrypt(text);
    // Cut last: shortening first could split a secret at the edge, and the remainder would no
    // longer match any search above.
    if (text.size() > 200) text.resize(200);
    world.GetLog().Error("Error: " + text);
}

void ReportUnexpectedReply(const BackendRequest& request, std::string_view reply) {
    const LangStrings& strings = LangStrings::Get();
    if (request.unexpectedTitle.empty())
        UIStuff::ShowError(strings.errorUnknownTitle, strings.errorUnknownMessage);
    else
        UIStuff::ShowError(request.unexpectedTitle, request.unexpectedMessage);
    LogUnexpectedReply(reply);
}

// The order decides when several rules fit. A reply listed as an own error stays one even if it
// also contains "Success!", and the success rule is tried last.
ReplyKind ClassifyReply(std::string_view reply, const BackendRequest& request, std::string* ownError) {
    if (request.endpoint.notFound != NotFoundPanel::None && reply == kNotFoundReply) return ReplyKind::NotFound;
    for (const auto& e : request.ownErrors) {
        if (reply == e) {
            if (ownError) *ownError = e;
            return ReplyKind::OwnError;
        }
    }
    for (const auto& e : request.ownErrorsContaining) {
        if (reply.find(e) != std::string_view::npos) {
            if (ownError) *ownError = e;
            return ReplyKind::OwnError;
        }
    }
    if (request.endpoint.loggedOut && reply == kLoggedOutReply) return ReplyKind::LoggedOut;
    switch (request.success) {
        // Takes whatever the checks above let through, so own errors and the logged-out reply
        // still win.
        case SuccessRule::Any: return ReplyKind::Success;
        // "Success! 12" is Unexpected under this rule but a Success under Contains.
        case SuccessRule::Equals:
            if (reply == "Success!") return ReplyKind::Success;
            break;
        case SuccessRule::Contains:
            if (reply.find("Success!") != std::string_view::npos) return ReplyKind::Success;
            break;
    }
    return ReplyKind::Unexpected;
}

BackendChannel::BackendChannel() : state(std::make_shared<State>()) {}

int32_t BackendChannel::Retries() const { return state->retries; }
void BackendChannel::SetRetries(int32_t retries) { state->retries = retries; }
bool BackendChannel::Busy() const { return state->busy; }
std::shared_ptr<plat::web::HttpRequest> BackendChannel::CurrentWebRequest() const { return state->currentWebRequest; }
const plat::web::Form& BackendChannel::CurrentForm() const { return state->currentForm; }

plat::Task<BackendReply> BackendChannel::Run(BackendRequest request) {
    std::shared_ptr<State> s = state;
    // Tested before BusyScope is made; otherwise the ignored call would clear the running call's
    // flag on its way out.
    if (s->busy) co_return Reply(ReplyKind::Ignored);
    BusyScope busy(s);
    const BackendSettings& settings = BackendSettings::Get();
    // Everything below dereferences settings.values, so this check has to come first.
    if (!settings.Ready()) {
        BackendSettings::ShowConfigurationError();
        co_return Reply(ReplyKind::NotSent);
    }
    plat::World& world = plat::World::CurrentRef();
    plat::web::HttpClient& client = world.State<plat::web::HttpClient>();
    const Endpoint& endpoint = request.endpoint;

    while (true) {
        if (!request.silent && !request.status.empty()) UIStuff::ShowLoading(request.status);
        // A fresh form for each attempt, so a retry does not add the fields a second time;
        // buildForm is therefore called once per attempt.
        plat::web::Form form;
        if (endpoint.post) {
            if (request.buildForm && !request.buildForm(form)) {
                if (!request.silent) UIStuff::HideLoading();
                co_return Reply(ReplyKind::NotSent);
            }
            form.Add("token", settings.values->token);
        }
        const std::string url = request.link.empty() ? settings.values->backendBase + std::string(endpoint.path)
                                                     : request.link;
        auto web = endpoint.post ? client.PostForm(url, form) : client.Get(url);
        // Published before the wait so that CurrentWebRequest shows the request while it is under
        // way.
        s->currentWebRequest = web;
        s->currentForm = std::move(form);
        {
            // The inner block ends the guard's life right after the wait, before the result is
            // looked at.
            AbortUnlessDone abortOnStop(web);
            co_await web;
        }

        // An abort is not treated as a transport failure, so it causes neither a retry nor a
        // notice.
        if (web->Result() == plat::web::HttpResult::Aborted) co_return Reply(ReplyKind::Aborted, web);
        if (web->Result() == plat::web::HttpResult::Success) {
            if (!request.silent) UIStuff::HideLoading();
            // The count belongs to the channel, not to this run. Where the endpoint does not reset
            // it, the next Run continues from the old number.
            if (endpoint.resetsRetries) s->retries = 0;
            BackendReply reply = Reply(ReplyKind::Success, web);
            reply.text = web->Text();
            reply.kind = ClassifyReply(reply.text, request, &reply.ownError);
            switch (reply.kind) {
                case ReplyKind::NotFound: ShowNotFound(endpoint.notFound); break;
                case ReplyKind::LoggedOut: {
                    const LangStrings& strings = LangStrings::Get();
                    UIStuff::ShowError(strings.errorLoggedOutTitle, strings.errorLoggedOutMessage);
                    AccountInfo::Get().authValues.Add("password", "wrong");
                    break;
                }
                case ReplyKind::Unexpected: ReportUnexpectedReply(request, reply.text); break;
                default: break;
            }
            co_return reply;
        }

        // A transport failure.
        if (RetriesAfter(endpoint.retry, s->retries)) {
            s->retries += 1;
            if (!request.silent) {
                std::string status = request.keepStatusOnRetry ? request.status : std::string(kRetryStatus);
                if (request.vpnHint && !request.keepStatusOnRetry) status += kVpnHint;
                UIStuff::ShowLoading(status);
            }
            // Immediate differs from Long just here: the same number of retries, but no pause of
            // one second between them.
            if (endpoint.retry != RetryClass::Immediate) co_await plat::WaitSeconds{1.0f};
            continue;
        }
        if (!request.silent) UIStuff::HideLoading();
        if (endpoint.retry != RetryClass::None) {
            // This notice does not depend on silent, so a silent request whose class allows
            // retries still reports giving up. Class None ends without a notice.
            UIStuff::ShowNotification(request.giveUpNotice.empty()
                                          ? LangStrings::Get().errorFailedNetworkOperationAfterTenTries
                                          : request.giveUpNotice);
            UIStuff::ReportUWRError(*web);
        }
        co_return Reply(ReplyKind::GaveUp, web);
    }
}

}  // namespace game
