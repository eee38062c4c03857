#pragma once
// The gallery's page reply and the addresses made from its records. A reply
// reads all or nothing: a short or malformed one gives no page at all.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace game {

struct GalleryRecord {
    std::string username;
    std::optional<int32_t> profilePicture;  // none when the field is not a whole number
    std::string id;
    std::vector<std::string> equipped;  // entry 0 the avatar model link, entry 3 the car
    std::string likes;                  // the like count as sent (a whole number)
    std::string commentary;             // title "&" text, without "\"; empty when none
    std::string rank;                   // a named rank code or rank points
    const std::string& AvatarLink() const;
};

struct GalleryPage {
    std::string myLikes;  // the text in which the liked ids occur
    int64_t count = 0;    // avatars that match
    std::vector<GalleryRecord> records;  // up to ten, one per button in order
    int32_t TotalPages() const;          // the count over ten, rounded up; at least 1
};

std::optional<GalleryPage> ReadGalleryReply(std::string_view reply);

// The rank text of a record: a special rank's code, else the level (rank
// points over 1000, rounded down).
std::string GalleryRankText(std::string_view rank);
// The equipped car of a record, empty when it has none.
std::string GalleryCar(const GalleryRecord& record);
// Which brand icon a car name gets: "Brasquell", "Corvand", "Vusk" or "Pindor".
std::string_view CarBrand(std::string_view car);
// The render image of an avatar model link: ".glb" becomes ".png", then the
// size, the pose (0 to 3) and, for expressions 0 to 3, the expression.
std::string ThumbnailAddress(std::string_view link, int pose, int expression);
// The comment panel's picture of the avatar: ".png" in place of ".glb" and "?size=512".
std::string CommentPictureAddress(std::string_view link);

}  // namespace game
