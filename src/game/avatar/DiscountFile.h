#pragma once
// The shop's discount file: "&"-separated segments. Segment 0 lists the codes
// of the maker's games whose unlock skins are not available; segment 1 is
// "NO DISCOUNTS" or the first discount; each discount reads
// "entry name#price#rank", the rank being a number or "NO CHANGE".
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace game {

struct Discount {
    int32_t price = 0;
    std::optional<int32_t> rank;  // none: the required rank stands
};

struct DiscountFile {
    std::vector<std::string> segments;
    std::string unupdatedTolvaneGames;  // segment 0

    // An empty text is no file: nothing is stored.
    static std::optional<DiscountFile> Parse(std::string_view text);

    // The discount the file gives the entry of that name: the segments whose
    // name part matches and that read, segment 0 included, in order, each
    // overwriting the price and, unless "NO CHANGE", the rank. A segment
    // with a part missing or extra, or a price or rank that is no whole
    // non-negative number, gives nothing (a negative price would add chips).
    // None when the file has fewer than two segments or says "NO DISCOUNTS".
    std::optional<Discount> For(std::string_view entryName) const;
};

}  // namespace game
