#include "apps/backend/Endpoints.h"

namespace backend {

const std::vector<EndpointSpec>& EndpointTable() {
    static const std::vector<EndpointSpec> table = {
        {"/id/banned-devices.txt", false, {}},
        {"/files/", false, {}},
        {"/render/", false, {}},
        {"/donors.php", false, {}},
        {"/id/check-username.php", true, {"username"}},
        {"/id/register.php", true, {"game_name", "id", "username", "device_id", "password", "device_model", "platform"}},
        {"/id/login.php", true, {"game_name", "username", "device_id", "password", "device_model", "platform"}},
        {"/id/auto-login.php", true, {"game_name", "device_id"}},
        {"/id/check-email.php", true, {"username", "email"}},
        {"/id/check-reset-code.php", true, {"username", "code", "email"}},
        {"/id/edit.php", true, {"id", "device_id", "username", "profile_picture", "password", "email", "game_name"}},
        {"/id/edit-pfp.php", true, {"id", "device_id", "profile_picture"}},
        {"/id/upgrade-to-pro.php", true, {"id", "device_id", "game_name"}},
        {"/id/rememberme.php", true, {"id", "device_id"}},
        {"/id/logout.php", true, {"id", "device_id"}},
        {"/id/register-discord.php", true, {"game_name", "id", "username", "device_id", "password", "device_model"}},
        {"/id/check-discord-code.php", true, {"device_id"}},
        {"/id/appeal-start.php", true, {"id", "device_id", "username", "old_username"}},
        {"/vayle/progress.php", true, {"id", "chips", "rank", "level", "inventory"}},
        {"/id/ban-player.php", true, {"device_id", "moderator_username", "suspect_username", "for_what", "game_name"}},
        {"/vayle/promote-player.php", true, {"device_id", "admin_username", "promoted_username", "to_what"}},
        {"/id/player-report.php", true, {"reporter_username", "suspect_username", "for_what", "game_name"}},
        {"/id/user-info.php", true, {"id", "game_name"}},
        {"/vayle/skins-of-this-user.php", true, {"id"}},
        {"/vayle/buy-or-apply-skin.php", true, {"id", "skin", "equipped_skins", "price", "buy"}},
        {"/vayle/update-emotes.php", true, {"id", "skin", "price", "buy"}},
        {"/vayle/avatar-showcase.php", true, {"id", "page", "commentary", "myfavs"}},
        {"/id/like-dislike.php", true, {"platform", "liker", "likee"}},
        {"/vayle/avatar-commentary.php", true,
         {"admin_id", "commentee", "commentee_id", "avatar_url", "commentary"}},
    };
    return table;
}

const EndpointSpec* FindEndpoint(std::string_view path) {
    for (const auto& e : EndpointTable()) {
        if (e.path.ends_with('/') ? (path.starts_with(e.path) && path.size() > e.path.size()) : path == e.path)
            return &e;
    }
    return nullptr;
}

}  // namespace backend
