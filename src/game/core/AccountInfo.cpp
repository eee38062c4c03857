/*
 * Supplies the per-peer account record and reads a backend rank field into it.
 */
#include "game/core/AccountInfo.h"

#include "platform/core/Format.h"
#include "platform/core/StateStore.h"

namespace game {

AccountInfo& AccountInfo::Get() { return plat::PeerState<AccountInfo>(); }

plat::Color AccountInfo::RankColor(std::string_view rank) {
    if (rank == "A") return {1, 0, 0, 1};
    if (rank == "VIP") return {0, 1, 1, 1};
    if (rank == "ART") return {1, 0.5f, 0, 1};
    if (rank == "PRO") return {1, 0, 1, 1};
    if (rank == "$") return {0, 1, 0, 1};
    return {1, 1, 1, 1};
}

bool AccountInfo::IsSpecialRank(std::string_view rank) {
    return rank == "A" || rank == "VIP" || rank == "PRO" || rank == "ART" || rank == "$";
}

bool AccountInfo::ApplyRankField(std::string_view field) {
    // Named codes are tried before numbers. They leave rankRaw as it was, so it can still hold
    // points from an earlier field.
    if (IsSpecialRank(field)) {
        rank = std::string(field);
        return true;
    }
    auto points = plat::ParseInt32(field);
    if (!points) return false;
    rankRaw = *points;
    // Integer division: 12500 points give "12", and 999 give "0".
    rank = std::to_string(*points / 1000);
    return true;
}

}  // namespace game
