/*
 * Splits reply text at a separator and reads its pieces by index; the views point into the given
 * text, which must outlive them.
 */
#include "game/account/ReplyText.h"

#include "platform/core/Format.h"

namespace game {

std::vector<std::string_view> SplitKeep(std::string_view text, char separator) {
    std::vector<std::string_view> out;
    size_t start = 0;
    while (true) {
        size_t end = text.find(separator, start);
        // The rest after the last separator is a piece too, even when empty: "a|" gives "a" and
        // "".
        if (end == std::string_view::npos) {
            out.push_back(text.substr(start));
            return out;
        }
        out.push_back(text.substr(start, end - start));
        start = end + 1;
    }
}

std::vector<std::string> SplitKeepCopy(std::string_view text, char separator) {
    std::vector<std::string> out;
    for (auto piece : SplitKeep(text, separator)) out.emplace_back(piece);
    return out;
}

std::optional<int32_t> ReplyFields::Int(size_t index) const {
    if (!Has(index)) return std::nullopt;
    return plat::ParseInt32(pieces[index]);
}

}  // namespace game
