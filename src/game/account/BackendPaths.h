#pragma once
// The backend's paths under its base address: the one list the game's
// requests and the local backend's routes both read, so the two cannot drift.
// Header-only, so the backend tools include it without the rest of the game.
#include <string_view>

namespace game::paths {

// Plain downloads.
inline constexpr std::string_view BannedDevices = "/id/banned-devices.txt";
inline constexpr std::string_view Donors = "/donors.php";

// Accounts.
inline constexpr std::string_view CheckUsername = "/id/check-username.php";
inline constexpr std::string_view Register = "/id/register.php";
inline constexpr std::string_view Login = "/id/login.php";
inline constexpr std::string_view AutoLogin = "/id/auto-login.php";
inline constexpr std::string_view CheckEmail = "/id/check-email.php";
inline constexpr std::string_view CheckResetCode = "/id/check-reset-code.php";
inline constexpr std::string_view Edit = "/id/edit.php";
inline constexpr std::string_view EditPfp = "/id/edit-pfp.php";
inline constexpr std::string_view UpgradeToPro = "/id/upgrade-to-pro.php";
inline constexpr std::string_view RememberMe = "/id/rememberme.php";
inline constexpr std::string_view Logout = "/id/logout.php";
inline constexpr std::string_view RegisterDiscord = "/id/register-discord.php";
inline constexpr std::string_view CheckDiscordCode = "/id/check-discord-code.php";
inline constexpr std::string_view AppealStart = "/id/appeal-start.php";
inline constexpr std::string_view UserInfo = "/id/user-info.php";

// Progress, moderation and reports.
inline constexpr std::string_view Progress = "/vayle/progress.php";
inline constexpr std::string_view BanPlayer = "/id/ban-player.php";
inline constexpr std::string_view PromotePlayer = "/vayle/promote-player.php";
inline constexpr std::string_view PlayerReport = "/id/player-report.php";

// Shop and gallery.
inline constexpr std::string_view SkinsOfThisUser = "/vayle/skins-of-this-user.php";
inline constexpr std::string_view BuyOrApplySkin = "/vayle/buy-or-apply-skin.php";
inline constexpr std::string_view UpdateEmotes = "/vayle/update-emotes.php";
inline constexpr std::string_view AvatarShowcase = "/vayle/avatar-showcase.php";
inline constexpr std::string_view LikeDislike = "/id/like-dislike.php";
inline constexpr std::string_view AvatarCommentary = "/vayle/avatar-commentary.php";

}  // namespace game::paths
