#pragma once
// The end-of-level payout on the win panel and the progress upload.
#include "platform/core/Component.h"
#include "platform/core/Routine.h"

namespace game {

class AddGemsAndRank : public plat::Component {
public:
    void UploadProgress(bool skipTheWinPanel);

    static void Describe(auto& t) { (void)t; }
};

}  // namespace game
