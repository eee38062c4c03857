#pragma once
// The start checks of the start-up screen, one pass: the device-ban list,
// then the minimum-version file (or, in a debug version, the debug version
// file), then whether the saved login file asks for the automatic login.
// A transport failure waits a second and asks the screen to start over from
// the ban list; the channel's retry count carries over between passes.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "game/account/StartupContext.h"
#include "platform/core/Routine.h"

namespace game {

// The scene's values the checks read.
struct StartCheckValues {
    bool debugVersion = false;
    std::string debugVersionPassword;
    std::string gameVersionLink, debugVersionPassLink;
    std::string registerName;  // the development identity's typed name
};

enum class StartCheckOutcome {
    StartOver,           // a download failed and the retry wait is over
    Stopped,             // a panel ends the start (ban, lock, update, give-up)
    DebugVersionValid,   // the debug version file let this build in
    AutoLogin,           // the saved login file asks for it on this device
    AutoLoginCancelled,  // a development build shows the menu instead
    NoAutoLogin,         // the login menu opens
};

struct StartCheckResult {
    StartCheckOutcome outcome = StartCheckOutcome::Stopped;
    // DebugVersionValid: the user names the debug version file lists.
    std::vector<std::string> debugUsers;
};

class StartupChecks {
public:
    explicit StartupChecks(StartupContext& context) : context(context) {}

    static constexpr const char* kDeviceInfoStatus = "Checking your device info...";

    // 1 when the first text is the higher version, -1 when the second is,
    // 0 when equal. Parts are split on "." and read as numbers; missing parts
    // count as 0 and surrounding white space is ignored.
    static int VersionCompare(std::string_view first, std::string_view second);

    plat::Task<StartCheckResult> Run(StartCheckValues values);

private:
    // Ends the pass after a transport give-up of a download.
    plat::Task<StartCheckOutcome> RetryOrGiveUp(std::shared_ptr<plat::web::HttpRequest> failed);
    // The version file's verdict, once it has been downloaded.
    StartCheckResult ReadDebugVersion(std::string_view text, const StartCheckValues& values);
    StartCheckOutcome ReadMinimumVersion(std::string_view text, const std::string& hashedDevice);

    StartupContext& context;
};

}  // namespace game
