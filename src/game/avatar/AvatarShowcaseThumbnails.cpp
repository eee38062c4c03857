// The gallery's thumbnails: one download per button, its ring showing how
// far it got, and the picture or a red ring when it fails.
#include <memory>

#include "game/account/BackendSettings.h"
#include "game/avatar/AvatarShowcase.h"
#include "platform/core/Random.h"
#include "platform/web/UrlPolicy.h"

namespace game {

namespace {

constexpr plat::Color kWaitingYellow{1, 0.92156863f, 0.015686275f, 1};
constexpr plat::Color kProgressCyan{0, 1, 1, 1};
constexpr plat::Color kFailedRed{1, 0, 0, 1};

// Without loaded settings the origin is an empty string, which goes to the link check like any
// other.
std::string AvatarOrigin() {
    const auto& settings = BackendSettings::Get();
    return settings.values ? settings.values->avatarOrigin : std::string();
}

// The pixels are copied into storage the sprite shares, so the picture outlives the request that
// decoded it.
std::shared_ptr<plat::ui::Sprite> SpriteOf(const plat::web::DecodedImage& image) {
    auto sprite = std::make_shared<plat::ui::Sprite>();
    sprite->name = "Thumbnail";
    sprite->width = image.width;
    sprite->height = image.height;
    sprite->pixels = std::make_shared<const std::vector<std::uint8_t>>(image.rgba);
    return sprite;
}

}  // namespace

// Suspends at a single point, the download. While it waits, gettingTextures and the request slot
// of this index let OnUpdate draw the progress; afterwards the ring gets its final look and both
// are cleared.
plat::Routine AvatarShowcase::Thumbnail(int32_t index) {
    const size_t i = static_cast<size_t>(index);
    // A button without a record has nothing to fetch: it counts as done.
    if (i >= records.size() || i >= avatarButtons.size()) co_return;
    AvatarButton& button = avatarButtons[i];
    const std::string origin = AvatarOrigin();
    const std::string link = records[i].AvatarLink();
    const int pose = GetRandom().RangeInt(0, 3);
    const int expression = GetRandom().RangeInt(0, 5);
    std::shared_ptr<plat::web::HttpRequest> request;
    // A refused link leaves request null, so the routine goes on without waiting and ends at the
    // red ring.
    if (plat::web::IsAllowedAvatarLink(link, origin)) {
        gettingTextures[i] = true;
        plat::web::GetOptions options;
        options.kind = plat::web::ReplyKind::Image;
        // Each hop is held to the avatar host too, because checking the first link says nothing
        // about where a redirect leads. The lambda keeps its own copy of origin.
        options.allowHop = [origin](std::string_view hop) { return plat::web::IsOnAvatarHost(hop, origin); };
        request = State<plat::web::HttpClient>().Get(ThumbnailAddress(link, pose, expression), options);
        downloadingTextureWebRequest[i] = request;
        co_await request;
    }
    plat::ui::Image* ring = button.loading.Get();
    // Wipes the progress look first: a ring last drawn cyan at 0.7 would otherwise stay partly
    // filled.
    if (ring) {
        ring->color = plat::Color::White();
        ring->SetFillAmount(1);
    }
    const plat::web::DecodedImage* image =
        request && request->Result() == plat::web::HttpResult::Success && request->Status() == 200 ? request->Image()
                                                                                                    : nullptr;
    if (image) {
        // The sprite has to be made before the request is released below, since image comes from
        // that request.
        if (auto* preview = button.avatarPreview.Get()) preview->texture.asset = SpriteOf(*image);
    } else if (ring) {
        ring->color = kFailedRed;
    }
    gettingTextures[i] = false;
    downloadingTextureWebRequest[i].reset();
}

void AvatarShowcase::OnUpdate() {
    for (size_t i = 0; i < avatarButtons.size() && i < gettingTextures.size(); ++i) {
        const auto& request = downloadingTextureWebRequest[i];
        plat::ui::Image* ring = avatarButtons[i].loading.Get();
        // A finished request is skipped even while its flag is still set, so the progress colours
        // don't paint over the white or red of the result.
        if (!gettingTextures[i] || !request || request->Done() || !ring) continue;
        const float progress = request->DownloadProgress();
        // Nothing received yet shows as a full yellow ring, as a fill of 0 would show no ring; at
        // 0.4 it turns cyan and is filled to 0.4.
        if (progress <= 0) {
            ring->color = kWaitingYellow;
            ring->SetFillAmount(1);
        } else {
            ring->color = kProgressCyan;
            ring->SetFillAmount(progress);
        }
    }
}

}  // namespace game
