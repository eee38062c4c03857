#pragma once
// The progress form ("/vayle/progress.php") that the inventory sync and the
// end-of-level payout both send.
#include <string>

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

}  // namespace game
