#pragma once
// The menu's avatar gallery: other players' avatars ten to a page, with
// their name, rank, profile picture, like count, car brand and whether an
// administrator has commented on them, and the detail view of one of them
// with its like button and, for administrators, the comment panel.
//
// Thumbnails are render images of the avatar service, fetched only for links
// that pass the strict avatar-link rule, in two waves of five. The second
// wave starts when the first has its replies, or after a few seconds when one
// of them stalls. Navigation, closing and a like stop every routine of the
// gallery and abort every request it has in flight.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game/account/BackendRequest.h"
#include "game/avatar/GalleryReply.h"
#include "platform/core/Assets.h"
#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/Ref.h"
#include "platform/core/Routine.h"
#include "platform/math/Vector.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"
#include "platform/ui/RawImage.h"
#include "platform/ui/Sprite.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"
#include "platform/web/HttpClient.h"

namespace game {

class AdminCommentary;
class MenuSkin;

class AvatarShowcase : public plat::Component {
public:
    struct AvatarButton {
        std::string id;
        plat::Ref<plat::ui::Button> butt;
        plat::Ref<plat::ui::Image> loading;  // the ring around the thumbnail
        plat::Ref<plat::ui::RawImage> avatarPreview;
        plat::Ref<plat::ui::Text> usernameText, rankText;
        plat::Ref<plat::ui::Image> rankImage, pfpHidden;
        plat::Ref<plat::ui::Text> likesCountText;  // its parent's image is the like highlight
        plat::Ref<plat::ui::Image> vehicleIcon;
        plat::Ref<plat::GameObject> hasTolvaneCommentary;
        std::string commentary, vehicle, avatarURL;
        std::string username, rank;  // as the record sent them, for the detail view

        static void Describe(auto& t) {
            using B = AvatarButton;
            t.Field("butt", &B::butt).Field("loading", &B::loading).Field("avatarPreview", &B::avatarPreview);
            t.Field("usernameText", &B::usernameText).Field("rankText", &B::rankText);
            t.Field("rankImage", &B::rankImage).Field("pfpHidden", &B::pfpHidden);
            t.Field("likesCountText", &B::likesCountText).Field("vehicleIcon", &B::vehicleIcon);
            t.Field("hasTolvaneCommentary", &B::hasTolvaneCommentary);
        }
    };
    static constexpr int kButtons = 10;
    // How long the second wave of thumbnails waits for a stalled first one.
    static constexpr float kWaveWaitSeconds = 5.0f;

    // Scene values.
    plat::Ref<MenuSkin> skinLoader;
    plat::Ref<plat::GameObject> nothingToShow;
    std::vector<AvatarButton> avatarButtons;
    plat::AssetRef<plat::ui::Sprite> loadingAvatar;
    plat::AssetRef<plat::ui::Sprite> brasquellLogo, vuskLogo, corvandMotorsLogo, pindorLogo;
    plat::Ref<plat::ui::Button> prevPage, nextPage;
    plat::Ref<plat::ui::Text> pageNo;
    plat::Ref<plat::ui::InputField> jumpTo;
    plat::Ref<plat::ui::Toggle> tolvaneCommentary, myFavs;
    plat::Ref<plat::ui::Text> usernameShowcase, likeCountShowcase, likeOrDislikeTextShowcase,
        commentaryTitleShowcase, commentaryShowcase, rankShowcase;
    plat::Ref<plat::GameObject> commentaryButtonShowcase;
    plat::Ref<plat::ui::InputField> commentaryInputFieldShowcase;
    plat::Ref<plat::ui::Image> rankImageShowcase, pfpShowcase;
    plat::Ref<plat::GameObject> cars;

    // Run time.
    int32_t page = 1;
    int32_t totalPages = 1;
    std::string myLikes;
    std::string currentShowcasing;
    plat::Ref<AdminCommentary> adminCommentary;
    std::array<std::shared_ptr<plat::web::HttpRequest>, kButtons> downloadingTextureWebRequest;
    std::array<bool, kButtons> gettingTextures{};
    plat::Vector3 carRestPosition, carRestAngles, carShowPosition, carShowAngles;

    void OnEnable() override;
    void OnDisable() override;
    void OnUpdate() override;

    void NextPage();
    void PrevPage();
    void JumpToPage();
    void TolvaneCommentaryToggled();
    void ShowcaseMe(int32_t who);
    void ShowcaseBack();
    void LikeOrDislike();

    bool Busy() const { return channel.Busy(); }

    static void Describe(auto& t) {
        using A = AvatarShowcase;
        t.Field("skinLoader", &A::skinLoader).Field("nothingToShow", &A::nothingToShow);
        t.Field("avatarButtons", &A::avatarButtons).Field("loadingAvatar", &A::loadingAvatar);
        t.Field("brasquellLogo", &A::brasquellLogo).Field("vuskLogo", &A::vuskLogo);
        t.Field("corvandMotorsLogo", &A::corvandMotorsLogo).Field("pindorLogo", &A::pindorLogo);
        t.Field("prevPage", &A::prevPage).Field("nextPage", &A::nextPage).Field("pageNo", &A::pageNo);
        t.Field("jumpTo", &A::jumpTo).Field("tolvaneCommentary", &A::tolvaneCommentary).Field("myFavs", &A::myFavs);
        t.Field("usernameShowcase", &A::usernameShowcase).Field("likeCountShowcase", &A::likeCountShowcase);
        t.Field("likeOrDislikeTextShowcase", &A::likeOrDislikeTextShowcase);
        t.Field("commentaryTitleShowcase", &A::commentaryTitleShowcase)
            .Field("commentaryShowcase", &A::commentaryShowcase);
        t.Field("commentaryButtonShowcase", &A::commentaryButtonShowcase)
            .Field("commentaryInputFieldShowcase", &A::commentaryInputFieldShowcase);
        t.Field("rankShowcase", &A::rankShowcase).Field("rankImageShowcase", &A::rankImageShowcase);
        t.Field("pfpShowcase", &A::pfpShowcase).Field("cars", &A::cars);
        t.Method("NextPage", &A::NextPage).Method("PrevPage", &A::PrevPage).Method("JumpToPage", &A::JumpToPage);
        t.Method("TolvaneCommentaryToggled", &A::TolvaneCommentaryToggled);
        t.Method("ShowcaseMe", &A::ShowcaseMe).Method("ShowcaseBack", &A::ShowcaseBack);
        t.Method("LikeOrDislike", &A::LikeOrDislike);
    }

private:
    plat::Routine PageRequest();
    plat::Routine Thumbnail(int32_t index);
    plat::Routine LikeRequest(std::string likee);
    void StopEverything();
    void StartPage();
    void ResetButtons();
    void UpdatePageButtons();
    void ShowPage(const GalleryPage& reply);
    void FillButton(AvatarButton& button, const GalleryRecord& record);
    void ShowCar(AvatarButton& button, const GalleryRecord& record);
    bool WaveDone(int32_t first, int32_t last) const;
    const plat::AssetRef<plat::ui::Sprite>* ProfilePicture(std::optional<int32_t> index) const;

    BackendChannel channel;
    std::vector<GalleryRecord> records;  // the page shown, one per button
};

}  // namespace game
