/*
 * Takes a snapshot of the account's progress as strings and writes such a snapshot into a web
 * form.
 */
#include "game/account/ProgressForm.h"

#include "game/core/AccountInfo.h"
#include "game/core/CommonVars.h"
#include "platform/core/Format.h"

namespace game {

ProgressValues ProgressValues::OfAccount(std::string inventory) {
    const AccountInfo& account = AccountInfo::Get();
    ProgressValues values;
    values.id = account.id;
    values.chips = plat::FormatInt(account.chips);
    // A special rank is sent as its own code; any other account sends its raw rank points as a
    // number, so 1200 points become "1200".
    values.rank = AccountInfo::IsSpecialRank(account.rank) ? account.rank : plat::FormatInt(account.rankRaw);
    values.level = CommonVars::Get().nextLevel;
    values.inventory = std::move(inventory);
    return values;
}

void FillProgressForm(plat::web::Form& form, const ProgressValues& values) {
    form.Add("id", values.id);
    form.Add("chips", values.chips);
    form.Add("rank", values.rank);
    form.Add("level", values.level);
    form.Add("inventory", values.inventory);
}

}  // namespace game
