/*
 * Fills the account card's texts and images from the shared AccountInfo record. UpdateInfo reads
 * the record afresh and keeps no copy, so it has to run again after the record changes.
 * SpecialAccessOf turns rank and moderator flag into the coloured access line and touches no
 * state.
 */
#include "game/account/DisplayAccountInfo.h"

#include "game/account/TolvaneAccountSettings.h"
#include "game/core/AccountInfo.h"
#include "game/core/UIStuff.h"
#include "platform/core/Format.h"
#include "platform/core/GameObject.h"
#include "platform/ui/RichText.h"

namespace game {

std::string DisplayAccountInfo::SpecialAccessOf(const AccountInfo& account) {
    if (account.rank == "A") return "<color=red>Admin Account</color>\n(Access Everything)";
    // The first match wins, so order matters: a moderator with rank "VIP" gets this line, while
    // one with rank "A" has already left with the admin line.
    if (account.isMod) return "<color=yellow>Moderator Account</color>\n(Mod Menus + Ban Players)";
    if (account.rank == "VIP") return "<color=cyan>VIP Account</color>\n(No Rank Limit)";
    if (account.rank == "ART") return "<color=yellow>Artist Account</color>\n(No Rank Limit)";
    if (account.rank == "PRO") return "<color=magenta>Pro Player Account</color>\n(No Rank Limit)";
    if (account.rank == "$") return "<color=green>Donor Account</color>\n(No Rank Limit)";
    return {};
}

void DisplayAccountInfo::UpdateInfo() {
    const AccountInfo& account = AccountInfo::Get();
    // Names and ranks come from the backend: shown as plain text.
    SetText(username, plat::ui::EscapeMarkup(account.username));
    SetText(rank, plat::ui::EscapeMarkup(account.rank));
    // The colour goes to the Image on the rank text's parent, not to the text; without a parent or
    // Image it is skipped.
    if (plat::ui::Text* rankText = rank.Get())
        if (plat::Transform* parent = rankText->GetTransform().Parent())
            if (auto* image = parent->gameObject->GetComponent<plat::ui::Image>())
                image->color = AccountInfo::RankColor(account.rank);
    // Any other account keeps the scene's text.
    if (std::string access = SpecialAccessOf(account); !access.empty()) SetText(specialAccess, std::move(access));
    if (plat::ui::Image* image = profilePictureImage.Get())
        image->sprite = TolvaneAccountSettings::PictureAt(profilePics, account.profilePicture);
    SetText(gems, plat::FormatN0(account.chips));
}

}  // namespace game
