/*
 * Takes one pass through the start checks and boils it down to a single outcome. Run downloads the
 * ban list, looks for this device in it, downloads a version file and hands its text to
 * ReadDebugVersion or ReadMinimumVersion. A default StartCheckResult means Stopped, so the early
 * exits return just that. When the channel gives up on a download, RetryOrGiveUp decides between
 * another pass and the end, by the retry count kept in the channel.
 */
#include "game/account/StartupChecks.h"

#include <limits>

#include "game/account/BackendIdentity.h"
#include "game/account/ReplyText.h"
#include "game/account/SaveAndLoad.h"
#include "game/core/AccountInfo.h"
#include "game/core/LangStrings.h"
#include "game/core/UIStuff.h"
#include "platform/core/World.h"

namespace game {

namespace {

constexpr const char* kMinimumVersionStatus = "Getting minimum required version...";
constexpr const char* kDebugVersionStatus = "Getting debug version info...";
constexpr const char* kConnected = "Connected to Krevik servers successfully!";
constexpr const char* kVersionAccepted = "Game version is equal or higher than the minimum required version.";
constexpr const char* kDebugInvalidTitle = "<color=yellow>Update The Game!</color>";
constexpr const char* kDebugInvalidMessage = "This debug version is no longer valid. Play the latest public version!";
constexpr const char* kDeviceBanReason = "Blocked access to all Tolvane games";

// Returns a view into the same text, so the text must outlive the result. Version texts need it
// because ReadVersionPart counts every character: the newline of "1.2\n" would turn the 2 into 2 *
// 10 + (10 - 48) = -18.
std::string_view Trim(std::string_view text) {
    constexpr std::string_view space = " \t\r\n\v\f";
    const size_t first = text.find_first_not_of(space);
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(space) - first + 1);
}

// value * 10 + digit, held at the int64 limits instead of overflowing.
int64_t SaturatingStep(int64_t value, int64_t digit) {
    int64_t out = 0;
    // After an overflow `out` holds a wrapped number, so the limit to hold at is chosen from the
    // signs of the inputs. 922337203685477580 with digit 8 would be one above the int64 maximum
    // and stays at the maximum.
    if (__builtin_mul_overflow(value, int64_t{10}, &out) || __builtin_add_overflow(out, digit, &out))
        return (value < 0 || (value == 0 && digit < 0)) ? std::numeric_limits<int64_t>::min()
                                                        : std::numeric_limits<int64_t>::max();
    return out;
}

// The part of a version text from `index` up to the next "." or the end;
// every character counts by its code minus that of "0".
int64_t ReadVersionPart(std::string_view text, size_t& index) {
    // "12" goes 0, 1, 12. Letters are not refused: "1a" gives 1 * 10 + (97 - 48) = 59. The loop
    // stops on the "." without passing it; VersionCompare steps over it.
    int64_t value = 0;
    for (; index < text.size() && text[index] != '.'; ++index)
        value = SaturatingStep(value, static_cast<int64_t>(static_cast<unsigned char>(text[index])) - 48);
    return value;
}

// The editor and development builds skip the lock and the minimum version.
bool ChecksRelaxed() {
    const auto& device = plat::World::CurrentRef().App().device;
    return device.isEditor || device.isDebugBuild;
}

BackendRequest StartDownload(Endpoint endpoint, std::string link, std::string status) {
    BackendRequest r;
    // The start checks retry by starting over from the ban list, so the
    // channel sends each download once.
    endpoint.retry = RetryClass::None;
    r.endpoint = endpoint;
    r.link = std::move(link);
    r.status = std::move(status);
    r.success = SuccessRule::Any;
    return r;
}

void ShowDeviceBan(const std::string& hash) {
    AccountInfo::Get().banned = kDeviceBanReason;
    const LangStrings& s = LangStrings::Get();
    // Only the last 10 characters of the hash are shown, from position 54 of a 64-character one. A
    // shorter hash is shown whole; without the test the unsigned subtraction would wrap around.
    const size_t tail = hash.size() > 10 ? hash.size() - 10 : 0;
    UIStuff::ShowError(s.errorPermaBanTitle, s.errorPermaBanText + hash.substr(tail));
}

// A "LOCK" file outside the editor and development builds: its title and
// message end the start.
bool ShowLockIfLocked(std::string_view text) {
    if (text.find("LOCK") == std::string_view::npos || ChecksRelaxed()) return false;
    // The title is field 1 and the message field 2, so three fields are needed. A lock file with
    // fewer is reported as an unexpected reply, yet it still ends the start.
    ReplyFields lock(text);
    if (lock.Count() < 3) ReportUnexpectedReply(BackendRequest{}, text);
    else UIStuff::ShowError(lock[1], lock[2]);
    return true;
}

}  // namespace

// Compares part by part and stops at the first difference: "1.10" beats "1.9" because 10 is more
// than 9. A text that has run out keeps giving 0, so "1.2" and "1.2.0" are equal; 0 is returned
// only when both have run out.
int StartupChecks::VersionCompare(std::string_view first, std::string_view second) {
    first = Trim(first);
    second = Trim(second);
    size_t i = 0, j = 0;
    while (true) {
        int64_t a = 0;
        if (i < first.size()) a = ReadVersionPart(first, i);
        else if (j >= second.size()) return 0;
        const int64_t b = j < second.size() ? ReadVersionPart(second, j) : 0;
        if (b < a) return 1;
        if (b > a) return -1;
        // Steps over the ".". An index already past its end just grows further, and the size tests
        // above keep it from being read.
        ++i;
        ++j;
    }
}

// `values` is taken by value because the routine suspends during the downloads and reads it
// afterwards, when a caller's own object might be gone.
plat::Task<StartCheckResult> StartupChecks::Run(StartCheckValues values) {
    // 1. The device-ban list. (Requests are named before the co_await: GCC 12
    // mishandles temporaries that live across a suspension.)
    BackendRequest banRequest = StartDownload(endpoints::BannedDevices, "", kDeviceInfoStatus);
    BackendReply banList = co_await context.channel.Run(std::move(banRequest));
    if (banList.kind == ReplyKind::GaveUp) {
        const StartCheckOutcome after = co_await RetryOrGiveUp(banList.request);
        co_return StartCheckResult{after, {}};
    }
    // Only a give-up leads to another pass. Any other failure ends this one, and the loading panel
    // has to be taken down here.
    if (banList.kind != ReplyKind::Success) {
        UIStuff::HideLoading();
        co_return StartCheckResult{};
    }

    // 2. This device on the list?
    auto hash = BackendIdentity::DeviceIdFor(values.registerName);
    // Without a hash the ban list cannot be searched, so the start ends here rather than letting
    // the device through unchecked.
    if (!hash) {
        UIStuff::ShowError(LangStrings::Get().errorUnknownTitle, LangStrings::Get().errorUnknownMessage);
        plat::World::CurrentRef().GetLog().Error("Error: the device identifier could not be hashed.");
        co_return StartCheckResult{};
    }
    // The hash is searched for anywhere in the text, so the list needs no particular separator or
    // order.
    if (banList.text.find(*hash) != std::string::npos) {
        ShowDeviceBan(*hash);
        co_return StartCheckResult{};
    }

    // 3. The minimum-version file, or the debug version file.
    const char* status = values.debugVersion ? kDebugVersionStatus : kMinimumVersionStatus;
    if (plat::GameObject* errorPanel = UIStuff::Get().errorPanel.Get()) errorPanel->SetActive(false);
    BackendRequest versionRequest =
        values.debugVersion ? StartDownload(endpoints::DebugVersionFile, values.debugVersionPassLink, status)
                            : StartDownload(endpoints::GameVersionFile, values.gameVersionLink, status);
    BackendReply version = co_await context.channel.Run(std::move(versionRequest));
    if (version.kind == ReplyKind::GaveUp) {
        const StartCheckOutcome after = co_await RetryOrGiveUp(version.request);
        co_return StartCheckResult{after, {}};
    }
    if (version.kind != ReplyKind::Success) {
        UIStuff::HideLoading();
        co_return StartCheckResult{};
    }
    plat::World::CurrentRef().GetLog().Info(kConnected);

    // 4. What the file says.
    if (ShowLockIfLocked(version.text)) co_return StartCheckResult{};
    if (values.debugVersion) co_return ReadDebugVersion(version.text, values);
    co_return StartCheckResult{ReadMinimumVersion(version.text, *hash), {}};
}

// Field 0 must equal the scene's password exactly; the fields after it become the debug users in
// the file's order. A file with the password alone is still valid and gives an empty list.
StartCheckResult StartupChecks::ReadDebugVersion(std::string_view text, const StartCheckValues& values) {
    ReplyFields fields(Trim(text));
    if (fields[0] != values.debugVersionPassword) {
        UIStuff::ShowError(kDebugInvalidTitle, kDebugInvalidMessage);
        return StartCheckResult{};
    }
    StartCheckResult valid{StartCheckOutcome::DebugVersionValid, {}};
    for (size_t i = 1; fields.Has(i); ++i) valid.debugUsers.emplace_back(fields[i]);
    return valid;
}

StartCheckOutcome StartupChecks::ReadMinimumVersion(std::string_view text, const std::string& hashedDevice) {
    plat::World& world = plat::World::CurrentRef();
    // The required version is the first argument and this build's the second, so 0 and -1 pass. A
    // minimum of "1.4" lets "1.4.0" in, while "1.5" gives 1 and stops it.
    const bool acceptable = ChecksRelaxed() || VersionCompare(text, world.App().device.version) <= 0;
    if (!acceptable) {
        const LangStrings& s = LangStrings::Get();
        UIStuff::ShowError(s.errorUpdateTheGameTitle, s.errorUpdateTheGameText);
        return StartCheckOutcome::Stopped;
    }
    world.GetLog().Info(kVersionAccepted);
    // Returns before the saved login file is touched, since loading would create a missing one.
    if (BackendIdentity::UsesDevelopmentIdentity()) return StartCheckOutcome::AutoLoginCancelled;
    std::vector<std::string> saved;
    if (SaveAndLoad* file = context.saveAndLoad.Get()) saved = file->LoadLoginInfo();
    // The count comes first: a failed read gives one field, and without the component the list is
    // empty. The stored device must equal this one's hash, so a file copied from another machine
    // does not log in.
    if (saved.size() >= 3 && saved[1] == "True" && saved[2] == hashedDevice) return StartCheckOutcome::AutoLogin;
    return StartCheckOutcome::NoAutoLogin;
}

// The count is raised before the wait, so the next pass finds it in the channel and the passes
// cannot go on without end. The limit is that of the Long class, although the downloads themselves
// carry None.
plat::Task<StartCheckOutcome> StartupChecks::RetryOrGiveUp(std::shared_ptr<plat::web::HttpRequest> failed) {
    BackendChannel& channel = context.channel;
    if (RetriesAfter(RetryClass::Long, channel.Retries())) {
        channel.SetRetries(channel.Retries() + 1);
        UIStuff::ShowLoading(std::string(kRetryStatus) + kVpnHint);
        co_await plat::WaitSeconds{1.0f};
        co_return StartCheckOutcome::StartOver;
    }
    UIStuff::ShowNotification(LangStrings::Get().errorFailedNetworkOperationAfterTenTries);
    UIStuff::HideLoading();
    // The request may be null here, and then there is no transport error to report.
    if (failed) UIStuff::ReportUWRError(*failed);
    co_return StartCheckOutcome::Stopped;
}

}  // namespace game
