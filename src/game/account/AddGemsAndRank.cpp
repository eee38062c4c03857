/*
 * Turns the score of a won round into chips and rank points, books them in the account, fills the
 * win panel and sends the progress to the backend. The won-round event leads to UploadProgress,
 * which changes the account first and then, on each of its three paths, starts UploadGemsAndRank.
 * That routine therefore reads the account after the payout, and in offline mode it ends without a
 * request. Meanwhile OnUpdate lets the bar climb from the old rank points to the new ones, working
 * from the animatedRank, animateRank and payoutBase that UploadProgress left behind.
 */
#include "game/account/AddGemsAndRank.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "game/core/AccountInfo.h"
#include "game/core/CommonVars.h"
#include "game/core/LangStrings.h"
#include "game/core/MenuHub.h"
#include "game/core/Player.h"
#include "game/core/UIStuff.h"
#include "game/world/InventoryUtil.h"
#include "platform/core/Format.h"
#include "platform/core/Time.h"

namespace game {

namespace {

constexpr const char* kUploadingStatus = "Uploading Progress...";

// Callers add or multiply in 64 bits first, so a total too large for 32 bits stops at the limit
// instead of wrapping to a negative balance.
int32_t Saturate(int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

// Whole health points (rounded down), 0 for a value that is not a number.
int64_t WholeHealth(float health) {
    // Positive infinity counts as full health, 100; negative infinity and NaN both fail the
    // comparison and give 0.
    if (!std::isfinite(health)) return health > 0 ? 100 : 0;
    // Clamping before the cast keeps the value inside the integer range and bounds the product in
    // RankPointsFor, which then fits in 64 bits.
    return static_cast<int64_t>(std::floor(std::clamp(health, -1.0e6f, 1.0e6f)));
}

}  // namespace

// NaN fails both comparisons and lands in tier 1.
int32_t AddGemsAndRank::HealthTier(float h) {
    if (h >= 98) return 3;
    if (h >= 75) return 2;
    return 1;
}

int32_t AddGemsAndRank::LevelBoost(int32_t rankPoints) { return rankPoints < 2000 ? 3 : 1; }

// Example: 40 gems at 80.5 health with 1500 points give 40 * 80 * 3 = 9600, halved to 4800. A
// product above the cap returns the cap itself, without halving.
int32_t AddGemsAndRank::RankPointsFor(int32_t gems, float h, int32_t rankPoints) {
    const int64_t product = static_cast<int64_t>(gems) * WholeHealth(h) * LevelBoost(rankPoints);
    if (product <= 0) return 0;
    if (product > kRankProductCap) return static_cast<int32_t>(kRankProductCap);
    return static_cast<int32_t>(product / 2);
}

void AddGemsAndRank::HideRankBar(bool labelsToo) {
    if (plat::ui::Slider* slider = rankSlider.Get()) slider->gameObject->SetActive(false);
    if (!labelsToo) return;
    if (plat::ui::Text* t = prevRank.Get()) t->SetEnabled(false);
    if (plat::ui::Text* t = nextRank.Get()) t->SetEnabled(false);
}

void AddGemsAndRank::UploadProgress(bool skipTheWinPanel) {
    const LangStrings& s = LangStrings::Get();
    AccountInfo& account = AccountInfo::Get();
    Player* player = CommonVars::Get().ourPlayer.Get();
    plat::ui::Text* text = payoutText.Get();

    // 1.
    if (text) UIStuff::SetCorrectFontFor(*text, false);
    health = player ? player->hp.Get() : 0.0f;
    // Must be read before the rank points step, which overwrites account.rank with a plain level
    // number.
    const bool special = AccountInfo::IsSpecialRank(account.rank);

    // 2. Nothing picked up.
    const int32_t score = player ? player->score.Get() : 0;
    // A missing player also ends here, because its score was taken as 0. The upload still runs,
    // without any chips or points added.
    if (score <= 0) {
        if (text) text->text = s.payoutDidntGetAnything;
        HideRankBar(true);
        StartRoutine(UploadGemsAndRank(skipTheWinPanel));
        return;
    }

    // 3. and 4. The health tier and the chips line.
    const int32_t tier = HealthTier(health);
    // Score 400 at tier 2 gives 800. The chip limit below applies to the account balance alone:
    // the panel text and the rank points use this full amount.
    collectedGems = Saturate(static_cast<int64_t>(score) * tier);
    const std::string& tierText = tier == 3 ? s.payoutX3Chips : tier == 2 ? s.payoutX2Chips : s.payoutX1Chips;
    payoutBase = s.payoutYouGot + std::to_string(collectedGems) + s.payoutChips + tierText;

    // 5. Chips, at most 2000 a payout.
    account.chips = Saturate(static_cast<int64_t>(account.chips) + std::min(collectedGems, kMaxChipsPerPayout));

    // 6. Special ranks collect no rank points.
    if (special) {
        HideRankBar(false);
        if (text) text->text = payoutBase + s.payoutDontNeedRank;
        StartRoutine(UploadGemsAndRank(skipTheWinPanel));
        return;
    }

    // 7. Rank points.
    const int32_t old = account.rankRaw;
    // The climb starts at the total before the payout, while the account already gets the final
    // one.
    animatedRank = static_cast<float>(old);
    const int32_t added = RankPointsFor(collectedGems, health, old);
    account.rankRaw = Saturate(static_cast<int64_t>(old) + added);
    // A level is 1000 points: 1500 + 4800 = 6300 gives level 6, and the bar starts at 1500 mod
    // 1000 = 500.
    const int32_t level = account.rankRaw / 1000;
    account.rank = std::to_string(level);
    if (plat::ui::Slider* slider = rankSlider.Get()) slider->Set(std::fmod(animatedRank, 1000.0f));
    if (plat::ui::Text* t = prevRank.Get()) t->text = account.rank;
    if (plat::ui::Text* t = nextRank.Get()) t->text = std::to_string(static_cast<int64_t>(level) + 1);
    animateRank = true;
    StartRoutine(UploadGemsAndRank(skipTheWinPanel));
}

void AddGemsAndRank::OnCreate() {
    roundWonToken = State<UIStuff>().roundWon.Subscribe([this](bool skipTheWinPanel) {
        // The event reaches every subscribed payout component, so this comparison keeps one that
        // sits on another object from paying the same round again.
        if (State<UIStuff>().winPanel.Get() == gameObject) UploadProgress(skipTheWinPanel);
    });
}

void AddGemsAndRank::OnUpdate() {
    if (!animateRank || !CommonVars::Get().netRunner) return;
    const AccountInfo& account = AccountInfo::Get();
    if (animatedRank >= static_cast<float>(account.rankRaw)) return;
    // At 700 points a second, a gain of 4800 takes about 7 seconds. The bar starts over at every
    // full thousand on the way.
    animatedRank += kRankClimbPerSecond * GetTime().DeltaTime();
    const float barValue = std::fmod(animatedRank, 1000.0f);
    if (plat::ui::Slider* slider = rankSlider.Get()) slider->Set(barValue);
    const LangStrings& s = LangStrings::Get();
    if (plat::ui::Text* text = payoutText.Get())
        text->text = payoutBase + s.payoutRank + account.rank + " (" + plat::FormatN0(barValue) + " / 1,000)\n" +
                     s.payoutMoreHPMoreRank;
}

plat::Routine AddGemsAndRank::UploadGemsAndRank(bool skipWinPanel) {
    AccountInfo& account = AccountInfo::Get();
    CommonVars& vars = CommonVars::Get();

    // The inventory string of the player as it is now; without the player
    // the last string the account holds goes again.
    if (Player* player = vars.ourPlayer.Get())
        if (auto* inventory = player->GetComponent<InventoryUtil>())
            account.inventory = inventory->InventoryString(player->hp.Get());

    // Offline there is no account to upload to: the payout stays in the
    // local record, and the round goes on as after an upload.
    if (account.offlineMode) {
        if (MenuHub* hub = UIStuff::Hub(); skipWinPanel && hub) hub->PlayPublicGame();
        co_return;
    }

    // Every attempt, retries included, sends what the account holds now.
    ProgressValues values = ProgressValues::OfAccount(account.inventory);

    BackendRequest request;
    request.endpoint = endpoints::Progress;
    request.status = kUploadingStatus;
    request.ownErrors = {kNoUserReply};
    // The values are captured by copy, so a retry sends the same numbers even if the account
    // changes during the wait.
    request.buildForm = [values](plat::web::Form& form) {
        FillProgressForm(form, values);
        return true;
    };
    // If an upload is still running on this channel, the reply is Ignored and nothing is sent. No
    // outcome takes the payout back out of the account.
    BackendReply reply = co_await channel.Run(std::move(request));

    const LangStrings& s = LangStrings::Get();
    switch (reply.kind) {
        case ReplyKind::OwnError: UIStuff::ShowNotification(s.errorUsernameDoesntExist); break;
        case ReplyKind::Success:
            UIStuff::ShowNotification(s.notifProgressUploadedSuccessfully);
            if (MenuHub* hub = UIStuff::Hub(); skipWinPanel && hub) hub->PlayPublicGame();
            break;
        default: break;  // the channel has shown what the player must see
    }
}

}  // namespace game
