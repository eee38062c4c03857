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
    std::optional<BackendReply> Post(std::string_view path, const std::vector<FormField>& fields);

    // How long an accepted account edit blocks the next one, and how long an
    // e-mailed code stays valid.
    static constexpr int64_t kEditCooldownS = 600;
    static constexpr int64_t kCodeLifetimeS = 300;
    static constexpr int32_t kLockAfterFailures = 8;
    static constexpr int32_t kProPoints = 10'000'000;

    // "YYYY-MM-DD" of a unix time, UTC.
    static std::string DateText(int64_t unixSeconds);

private:
    using Fields = std::vector<FormField>;
    std::string F(const Fields& fields, std::string_view name) const;
    int64_t Now() const { return clock(); }
    std::string MakeCode();

    BackendReply CheckUsername(const Fields& f);
    BackendReply Register(const Fields& f);
    BackendReply Login(const Fields& f);
    BackendReply AutoLogin(const Fields& f);
    BackendReply CheckEmail(const Fields& f);
    BackendReply CheckResetCode(const Fields& f);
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
};

// Record texts as the client reads them.
std::string AccountRecord(const Account& a);
std::string UserInfoRecord(const Account& a);
std::string ShortRecord(const Account& a);

}  // namespace backend
