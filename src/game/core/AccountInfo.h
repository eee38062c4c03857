#pragma once
// The account that is logged in. One per peer: game code reads it through
// AccountInfo::Get().
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/math/Color.h"
#include "platform/net/SessionTypes.h"

namespace game {

struct AccountInfo {
    bool offlineMode = false;
    std::string id;
    std::string username;
    int32_t profilePicture = 0;
    std::string email;
    std::string edit_date;
    std::string creation_date;
    plat::net::AuthValues authValues;
    bool isMod = false;
    bool read_rules = false;
    std::string banned;
    std::string rank;
    int32_t rankRaw = 0;
    int32_t chips = 0;
    std::vector<std::string> bought_skins;
    std::vector<std::string> equipped_skins;
    std::string inventory;
    std::string skin_unlocks;
    std::string emotes;

    static AccountInfo& Get();

    static plat::Color RankColor(std::string_view rank);
    static bool IsSpecialRank(std::string_view rank);

    // The rank text a record's rank field gives: a named code as it is, or
    // the level (rank points / 1000, toward zero) for a number of points.
    // Returns false, changing nothing, for a field that is neither.
    bool ApplyRankField(std::string_view field);
    bool IsModerator() const { return isMod || rank == "A"; }
};

}  // namespace game
