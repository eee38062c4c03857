#pragma once
// Bounded reading of backend replies: splits keep empty pieces, a field
// past the end reads as absent, numbers are whole-text int32 or nothing.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace game {

// "a||b" on "|" gives "a", "", "b"; an empty text gives one empty piece.
std::vector<std::string_view> SplitKeep(std::string_view text, char separator);
std::vector<std::string> SplitKeepCopy(std::string_view text, char separator);

class ReplyFields {
public:
    ReplyFields(std::string_view text, char separator = '|') : pieces(SplitKeep(text, separator)) {}
    size_t Count() const { return pieces.size(); }
    bool Has(size_t index) const { return index < pieces.size(); }
    // Empty when absent.
    std::string_view operator[](size_t index) const { return Has(index) ? pieces[index] : std::string_view(); }
    std::optional<int32_t> Int(size_t index) const;

private:
    std::vector<std::string_view> pieces;
};

}  // namespace game
