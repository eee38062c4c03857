/*
 * Reads the shop's discount text and looks up what it grants one entry. Parse only splits the text
 * at "&"; the discounts stay raw until For parses them on each lookup, skipping those that do not
 * read.
 */
#include "game/avatar/DiscountFile.h"

#include "game/account/ReplyText.h"
#include "platform/core/Format.h"

namespace game {

namespace {

std::optional<int32_t> NonNegative(std::string_view text) {
    auto v = plat::ParseInt32(text);
    if (!v || *v < 0) return std::nullopt;
    return v;
}

std::optional<Discount> ReadDiscount(const std::vector<std::string_view>& parts) {
    if (parts.size() != 3) return std::nullopt;
    auto price = NonNegative(parts[1]);
    if (!price) return std::nullopt;
    Discount d;
    d.price = *price;
    if (parts[2] == "NO CHANGE") return d;
    d.rank = NonNegative(parts[2]);
    // An unreadable rank drops the segment's price as well.
    if (!d.rank) return std::nullopt;
    return d;
}

}  // namespace

std::optional<DiscountFile> DiscountFile::Parse(std::string_view text) {
    if (text.empty()) return std::nullopt;
    DiscountFile file;
    file.segments = SplitKeepCopy(text, '&');
    file.unupdatedTolvaneGames = file.segments[0];
    return file;
}

// "Hat#500#3" followed by "Hat#400#NO CHANGE" yields price 400 and rank 3 for "Hat".
std::optional<Discount> DiscountFile::For(std::string_view entryName) const {
    // The size test must come first, as a lone segment has no segments[1].
    if (segments.size() < 2 || segments[1] == "NO DISCOUNTS") return std::nullopt;
    std::optional<Discount> found;
    for (const std::string& segment : segments) {
        auto parts = SplitKeep(segment, '#');
        if (parts[0] != entryName) continue;
        auto d = ReadDiscount(parts);
        if (!d) continue;
        // A later segment overwrites the price, and the rank when it names one.
        if (!found) found = Discount{};
        found->price = d->price;
        if (d->rank) found->rank = d->rank;
    }
    return found;
}

}  // namespace game
