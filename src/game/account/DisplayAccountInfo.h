#pragma once
// The account card of the menu: user name, rank code in its colour, the
// special-access line, the profile picture and the chips. The account panel
// and the shop refresh it after every accepted change.
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Assets.h"
#include "platform/core/Component.h"
#include "platform/ui/Image.h"
#include "platform/ui/Sprite.h"
#include "platform/ui/Text.h"

namespace game {

struct AccountInfo;

class DisplayAccountInfo : public plat::Component {
public:
    plat::Ref<plat::ui::Text> username, rank, gems, specialAccess;
    plat::Ref<plat::ui::Image> profilePictureImage;
    std::vector<plat::AssetRef<plat::ui::Sprite>> profilePics;

    // The special-access text of an account: two lines, or empty for an
    // account without a special rank.
    static std::string SpecialAccessOf(const AccountInfo& account);

    void UpdateInfo();
    void OnStart() override { UpdateInfo(); }

    static void Describe(auto& t) {
        using D = DisplayAccountInfo;
        t.Field("username", &D::username).Field("rank", &D::rank).Field("gems", &D::gems);
        t.Field("specialAccess", &D::specialAccess).Field("profilePictureImage", &D::profilePictureImage);
        t.Field("profilePics", &D::profilePics);
        t.Method("UpdateInfo", &D::UpdateInfo);
    }
};

}  // namespace game
