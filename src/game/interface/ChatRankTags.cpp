/*
 * Puts rank tags on chat names and takes them off again, both from the one table kChatRankTags.
 */
#include "game/interface/ChatRankTags.h"

#include "game/core/AccountInfo.h"

namespace game {

std::string_view ChatRankTagFor(std::string_view rank) {
    // Tested first, so the last return is reached only by special ranks without a tag of their
    // own.
    if (!AccountInfo::IsSpecialRank(rank)) return {};
    if (rank == "A") return kChatRankTags[0];
    if (rank == "VIP") return kChatRankTags[1];
    if (rank == "PRO") return kChatRankTags[2];
    if (rank == "ART") return kChatRankTags[3];
    return kChatRankTags[4];
}

std::string ChatNameFor(std::string_view rank, std::string_view username) {
    return std::string(ChatRankTagFor(rank)) + std::string(username);
}

std::string PlainChatName(std::string_view chatName) {
    for (std::string_view tag : kChatRankTags)
        if (chatName.starts_with(tag)) return std::string(chatName.substr(tag.size()));
    return std::string(chatName);
}

}  // namespace game
