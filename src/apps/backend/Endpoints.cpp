/*
 * Holds the fixed list of paths the backend answers and looks a request path up in it. The list is
 * built on the first call and kept for the life of the process, so the pointers FindEndpoint
 * returns stay valid and can be held. The lookup walks the table from the top and the first match
 * wins, which makes the order matter if two entries could ever match one path.
 */
#include "apps/backend/Endpoints.h"

namespace backend {

const std::vector<EndpointSpec>& EndpointTable() {
    // The second value of an entry is the post flag: false marks a GET endpoint, and those list no
    // form fields.
    static const std::vector<EndpointSpec> table = {
        {paths::BannedDevices, false, {}},
        {kFilesPrefix, false, {}},
        {kRenderPrefix, false, {}},
        {paths::Donors, false, {}},
        {paths::CheckUsername, true, {"username"}},
        {paths::Register, true, {"game_name", "id", "username", "device_id", "password", "device_model", "platform"}},
        {paths::Login, true, {"game_name", "username", "device_id", "password", "device_model", "platform"}},
        {paths::AutoLogin, true, {"game_name", "device_id"}},
        {paths::CheckEmail, true, {"username", "email"}},
        {paths::CheckResetCode, true, {"username", "code", "email"}},
        {paths::Edit, true, {"id", "device_id", "username", "profile_picture", "password", "email", "game_name"}},
        {paths::EditPfp, true, {"id", "device_id", "profile_picture"}},
        {paths::UpgradeToPro, true, {"id", "device_id", "game_name"}},
        {paths::RememberMe, true, {"id", "device_id"}},
        {paths::Logout, true, {"id", "device_id"}},
        {paths::RegisterDiscord, true, {"game_name", "id", "username", "device_id", "password", "device_model"}},
        {paths::CheckDiscordCode, true, {"device_id"}},
        {paths::AppealStart, true, {"id", "device_id", "username", "old_username"}},
        {paths::Progress, true, {"id", "chips", "rank", "level", "inventory"}},
        {paths::BanPlayer, true, {"device_id", "moderator_username", "suspect_username", "for_what", "game_name"}},
        {paths::PromotePlayer, true, {"device_id", "admin_username", "promoted_username", "to_what"}},
        {paths::PlayerReport, true, {"reporter_username", "suspect_username", "for_what", "game_name"}},
        {paths::UserInfo, true, {"id", "game_name"}},
        {paths::SkinsOfThisUser, true, {"id"}},
        {paths::BuyOrApplySkin, true, {"id", "skin", "equipped_skins", "price", "buy"}},
        {paths::UpdateEmotes, true, {"id", "skin", "price", "buy"}},
        {paths::AvatarShowcase, true, {"id", "page", "commentary", "myfavs"}},
        {paths::LikeDislike, true, {"platform", "liker", "likee"}},
        {paths::AvatarCommentary, true,
         {"admin_id", "commentee", "commentee_id", "avatar_url", "commentary"}},
    };
    return table;
}

const EndpointSpec* FindEndpoint(std::string_view path) {
    for (const auto& e : EndpointTable()) {
        // An entry ending in a slash matches as a prefix but needs at least one character after
        // it: "/files/a.txt" finds the "/files/" entry, while "/files/" alone finds nothing. Other
        // entries must equal the path exactly, so a trailing slash added to one of them gives
        // null.
        if (e.path.ends_with('/') ? (path.starts_with(e.path) && path.size() > e.path.size()) : path == e.path)
            return &e;
    }
    return nullptr;
}

}  // namespace backend
