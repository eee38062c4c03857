#pragma once
// The end-of-level payout on the win panel and the progress upload.
#include <cstdint>
#include <string>

#include "game/account/BackendRequest.h"
#include "game/account/ProgressForm.h"
#include "platform/core/Component.h"
#include "platform/core/Event.h"
#include "platform/core/Ref.h"
#include "platform/core/Routine.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"
#include "platform/web/Form.h"

namespace game {

class AddGemsAndRank : public plat::Component {
public:
    // Scene values.
    plat::Ref<plat::ui::Text> payoutText;
    plat::Ref<plat::ui::Text> prevRank;
    plat::Ref<plat::ui::Text> nextRank;
    plat::Ref<plat::ui::Slider> rankSlider;

    // Run time.
    float health = 0;
    int32_t collectedGems = 0;
    std::string payoutBase;
    float animatedRank = 0;
    bool animateRank = false;

    // Pays the won round out into the account, fills the panel and uploads.
    void UploadProgress(bool skipTheWinPanel);
    // One progress upload.
    plat::Routine UploadGemsAndRank(bool skipWinPanel);

    // The payout on the registry's win panel answers the won round.
    void OnCreate() override;
    void OnUpdate() override;

    int32_t Retries() const { return channel.Retries(); }
    const BackendChannel& Channel() const { return channel; }

    // The payout rules, without side effects.
    static int32_t HealthTier(float health);
    static int32_t LevelBoost(int32_t rankPoints);
    static int32_t RankPointsFor(int32_t collectedGems, float health, int32_t rankPoints);

    static constexpr int32_t kMaxChipsPerPayout = 2000;
    static constexpr int64_t kRankProductCap = 100000;
    static constexpr float kRankClimbPerSecond = 700;

    static void Describe(auto& t) {
        t.Field("payoutText", &AddGemsAndRank::payoutText).Field("prevRank", &AddGemsAndRank::prevRank);
        t.Field("nextRank", &AddGemsAndRank::nextRank).Field("rankSlider", &AddGemsAndRank::rankSlider);
    }

private:
    void HideRankBar(bool labelsToo);
    BackendChannel channel;
    plat::Subscription roundWonToken;
};

}  // namespace game
