/*
 * Turns the gallery's reply text into a page of records and derives display texts and picture
 * addresses. The text splits in layers: "~" parts the segments, "|" the fields of a record and "&"
 * its equipped entries. ReadGalleryReply takes the likes and the count from the first two segments
 * and hands the following ones to ReadRecord. The other public functions work on a finished record
 * or link.
 */
#include "game/avatar/GalleryReply.h"

#include <algorithm>
#include <charconv>
#include <limits>

#include "game/core/AccountInfo.h"

namespace game {

namespace {

// Empty parts are kept, so "a||b" gives three and an empty text gives one empty part; the field
// positions rely on this.
std::vector<std::string_view> Split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    while (true) {
        size_t end = text.find(separator, start);
        parts.push_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos) return parts;
        start = end + 1;
    }
}

std::optional<int64_t> WholeNumber(std::string_view text) {
    int64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The end check refuses trailing text such as "12a", which from_chars alone would read as 12.
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::string ReplaceGlb(std::string_view link, std::string_view with) {
    std::string out(link);
    // The search resumes behind the inserted text, so the replacement is not scanned again.
    for (size_t at = out.find(".glb"); at != std::string::npos; at = out.find(".glb", at + with.size()))
        out.replace(at, 4, with);
    return out;
}

std::optional<GalleryRecord> ReadRecord(std::string_view text) {
    const auto fields = Split(text, '|');
    if (fields.size() < 7) return std::nullopt;
    GalleryRecord r;
    r.username = std::string(fields[0]);
    // A bad picture number leaves the field empty, whereas bad likes or a bad rank reject the
    // record.
    if (auto pfp = WholeNumber(fields[1]); pfp && *pfp >= 0 && *pfp <= std::numeric_limits<int32_t>::max())
        r.profilePicture = static_cast<int32_t>(*pfp);
    r.id = std::string(fields[2]);
    for (std::string_view entry : Split(fields[3], '&')) r.equipped.emplace_back(entry);
    if (!WholeNumber(fields[4])) return std::nullopt;
    r.likes = std::string(fields[4]);
    r.commentary = std::string(fields[5]);
    std::erase(r.commentary, '\\');
    r.rank = std::string(fields[6]);
    if (!AccountInfo::IsSpecialRank(r.rank) && !WholeNumber(r.rank)) return std::nullopt;
    return r;
}

}  // namespace

const std::string& GalleryRecord::AvatarLink() const {
    static const std::string none;
    return equipped.empty() ? none : equipped.front();
}

int32_t GalleryPage::TotalPages() const {
    // 21 avatars give 2 + 1 = 3 pages, and 0 is raised to 1.
    const int64_t pages = count / 10 + (count % 10 != 0 ? 1 : 0);
    return static_cast<int32_t>(std::clamp<int64_t>(pages, 1, std::numeric_limits<int32_t>::max()));
}

std::optional<GalleryPage> ReadGalleryReply(std::string_view reply) {
    const auto segments = Split(reply, '~');
    if (segments.size() < 2) return std::nullopt;
    auto count = WholeNumber(segments[1]);
    if (!count || *count < 0) return std::nullopt;
    GalleryPage page;
    page.myLikes = std::string(segments[0]);
    page.count = *count;
    // Only segments 2 to 11 are read. With a count of 0 none is, so leftover text cannot fail the
    // page.
    for (size_t i = 2; i < segments.size() && i < 12 && *count > 0; ++i) {
        auto record = ReadRecord(segments[i]);
        if (!record) return std::nullopt;
        page.records.push_back(std::move(*record));
    }
    return page;
}

std::string GalleryRankText(std::string_view rank) {
    if (AccountInfo::IsSpecialRank(rank)) return std::string(rank);
    const int64_t points = WholeNumber(rank).value_or(0);
    // Division truncates towards zero, so negative points need their own formula to round down: -1
    // gives -1 and -1001 gives -2. Adding 1 before negating keeps the lowest int64_t from
    // overflowing.
    return std::to_string(points >= 0 ? points / 1000 : -((-(points + 1)) / 1000 + 1));
}

std::string GalleryCar(const GalleryRecord& record) {
    if (record.equipped.size() <= 3) return {};
    const std::string& car = record.equipped[3];
    return car.empty() || car == "No Car Default" ? std::string() : car;
}

std::string_view CarBrand(std::string_view car) {
    if (car.find("Brasquell") != std::string_view::npos) return "Brasquell";
    if (car.find("Corvand") != std::string_view::npos) return "Corvand";
    if (car.find("Vusk") != std::string_view::npos) return "Vusk";
    return "Pindor";
}

std::string ThumbnailAddress(std::string_view link, int pose, int expression) {
    static constexpr std::string_view kPoses[] = {"thumbs-up", "power-stance", "relaxed", "relaxed"};
    static constexpr std::string_view kExpressions[] = {"happy", "lol", "rage", "sad"};
    std::string address = ReplaceGlb(link, ".png") + "?size=256&pose=";
    address += kPoses[std::clamp(pose, 0, 3)];
    // An expression outside 0 to 3 is left out, while the pose is clamped.
    if (expression >= 0 && expression <= 3) address += "&expression=" + std::string(kExpressions[expression]);
    return address;
}

std::string CommentPictureAddress(std::string_view link) { return ReplaceGlb(link, ".png") + "?size=512"; }

}  // namespace game
