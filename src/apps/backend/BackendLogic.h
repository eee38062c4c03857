#pragma once
// What the local backend answers: every endpoint's rules on the store. Runs
// without HTTP, so the server only parses, records and serialises.
#include <cstdint>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "apps/backend/AddressLimits.h"
#include "apps/backend/BackendStore.h"
#include "apps/backend/FormBody.h"

namespace backend {

struct BackendReply {
    int status = 200;
    std::string body;
    std::string contentType = "text/plain; charset=utf-8";
};

class BackendLogic {
public:
    // `clock` gives unix seconds; `log` takes the lines of the backend's own
    // log. With no mail to send, a password-reset code is delivered there.
    BackendLogic(BackendStore& store, std::function<int64_t()> clock,
                 std::function<void(const std::string&)> log = {});

    // Nothing for a path the backend does not serve.
    std::optional<BackendReply> Get(std::string_view path);
    // `address` is the client's address, for the limits per address.
    std::optional<BackendReply> Post(std::string_view path, const std::vector<FormField>& fields,
                                     std::string_view address = {});

    // How long an accepted account edit blocks the next one, and how long an
    // e-mailed code stays valid.
    static constexpr int64_t kEditCooldownS = 600;
    static constexpr int64_t kCodeLifetimeS = 300;
    static constexpr int32_t kLockAfterFailures = 8;
    static constexpr int64_t kLockSeconds = 15 * 60;
    // Wrong guesses at one e-mailed code before it stops working.
    static constexpr int32_t kCodeGuesses = 5;
    // What one client address may get wrong in a quarter of an hour, over
    // every account.
    static constexpr AddressLimits::Rule kWrongPasswordsPerAddress{30, 15 * 60};
    static constexpr AddressLimits::Rule kWrongCodesPerAddress{20, 15 * 60};
    // The most a page number of the gallery may be.
    static constexpr int64_t kMaxPage = 1'000'000;
    static constexpr int32_t kProPoints = 10'000'000;

    // "YYYY-MM-DD" of a unix time, UTC.
    static std::string DateText(int64_t unixSeconds);

private:
    using Fields = std::vector<FormField>;
    std::string F(const Fields& fields, std::string_view name) const;
    int64_t Now() const { return clock(); }
    std::string MakeCode();
    // The account of `id` when the form's device is one that proved its
    // password; nothing otherwise, so a foreign device learns nothing either.
    std::optional<Account> Owned(const Fields& f);

    BackendReply CheckUsername(const Fields& f);
    // "/id/register.php", and "/id/register-discord.php", whose form is the
    // same but for the platform.
    BackendReply Register(const Fields& f);
    BackendReply CheckDiscordCode(const Fields& f);
    BackendReply Login(const Fields& f, std::string_view address);
    BackendReply AutoLogin(const Fields& f);
    BackendReply CheckEmail(const Fields& f);
    BackendReply CheckResetCode(const Fields& f, std::string_view address);
    BackendReply Edit(const Fields& f);
    BackendReply EditPfp(const Fields& f);
    BackendReply UpgradeToPro(const Fields& f);
    BackendReply RememberMe(const Fields& f, bool remember);
    BackendReply Appeal(const Fields& f);
    BackendReply Progress(const Fields& f);
    BackendReply BanPlayer(const Fields& f);
    BackendReply PromotePlayer(const Fields& f);
    BackendReply ReportPlayer(const Fields& f);
    BackendReply UserInfo(const Fields& f);
    BackendReply SkinsOfThisUser(const Fields& f);
    BackendReply BuyOrApplySkin(const Fields& f);
    BackendReply UpdateEmotes(const Fields& f);
    BackendReply AvatarShowcase(const Fields& f);
    BackendReply LikeDislike(const Fields& f);
    BackendReply AvatarCommentary(const Fields& f);

    // The catalogue entry with the discount file's changes.
    std::optional<CatalogueItem> PriceOf(std::string_view name);
    bool MeetsRank(const Account& a, const CatalogueItem& item) const;

    BackendStore& store;
    std::function<int64_t()> clock;
    std::function<void(const std::string&)> log;
    std::mt19937 codeRandom{std::random_device{}()};
    AddressLimits wrongPasswords{kWrongPasswordsPerAddress};
    AddressLimits wrongCodes{kWrongCodesPerAddress};
};

// Whether a user name may be registered or taken: valid UTF-8 in its
// shortest form, no surrogates, no control or invisible characters, none of
// the record separators or the form's "&", ",", " ".
bool ValidName(std::string_view name);

// Record texts as the client reads them.
std::string AccountRecord(const Account& a);
std::string UserInfoRecord(const Account& a);
std::string ShortRecord(const Account& a);

}  // namespace backend
