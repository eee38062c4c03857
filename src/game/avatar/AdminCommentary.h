#pragma once
// The administrators' comment panel of the gallery's detail view: a text
// input limited to a fixed set of characters, its counter, and the post that
// stores the comment on the backend. The gallery sets the target (name,
// public id and picture address of the avatar) when it opens a detail view.
#include <string>
#include <string_view>

#include "game/account/BackendRequest.h"
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/Routine.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Text.h"

namespace game {

class AdminCommentary : public plat::Component {
public:
    static constexpr std::string_view kAllowedCharacters =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789 !@#$%^-+_=()[]/:;,.'?";

    // Scene values.
    plat::Ref<plat::ui::InputField> comment;
    plat::Ref<plat::ui::Text> characterCount;
    std::string allowedEnglishCharacters{kAllowedCharacters};

    // Set by the gallery.
    std::string commentee, commenteeID, avatarURL;

    void UpdateCharacterCount();
    void SendComment();

    bool Busy() const { return channel.Busy(); }
    // The comment as the backend stores it: "Written by <admin> on <date>&<text>".
    static std::string StoredComment(std::string_view admin, std::string_view date, std::string_view text);

    static void Describe(auto& t) {
        using C = AdminCommentary;
        t.Field("comment", &C::comment).Field("characterCount", &C::characterCount);
        t.Field("allowedEnglishCharacters", &C::allowedEnglishCharacters);
        t.Method("UpdateCharacterCount", &C::UpdateCharacterCount).Method("SendComment", &C::SendComment);
    }

private:
    plat::Routine StartSendComment(std::string text);
    std::string Today() const;

    BackendChannel channel;
};

}  // namespace game
