#pragma once
// The end-of-level payout on the win panel and the progress upload.
#include <cstdint>
#include <string>

#include "game/account/BackendRequest.h"
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/Routine.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"
#include "platform/web/Form.h"

namespace game {

// The values of one progress upload, taken when the upload starts; every
// retry sends them again.
struct ProgressValues {
    std::string id;
    std::string chips;
    std::string rank;
    std::string level;
    std::string inventory;

    // The account's values now, with the given inventory string: the rank
    // points, or the code of a special rank.
    static ProgressValues OfAccount(std::string inventory);
};
// The progress form's fields, in order (the token is added after them).
void FillProgressForm(plat::web::Form& form, const ProgressValues& values);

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
};

}  // namespace game
