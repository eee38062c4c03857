#pragma once
// The store build's downloadable levels: one component of the start-up scene,
// kept across loads, fetches the content package of `preloadAddressOrLabel`
// in the background through the platform's content downloads, shows a bar
// and a status line in front of everything, and reports its state. The level
// gate (NetManager::CanProceedWithDlcLevel) refuses those levels until the
// state is Ready. In every other build the levels are installed and it only
// says so.
//
// A time-out or a failure releases the download handle: the service stops
// tracking it and nothing of it is installed; there is no other cancel.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/Ref.h"
#include "platform/core/Routine.h"
#include "platform/core/RoutineScheduler.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"
#include "platform/web/ContentDownloads.h"

namespace game {

enum class DownloadState { DisabledForThisBuild = 0, NotStarted = 1, Downloading = 2, Ready = 3, Failed = 4 };

class PadBackgroundDownloader : public plat::Component {
public:
    // ---- scene values ----
    bool playStoreVersion = false;
    std::string preloadAddressOrLabel = "pad_midgame_preload";
    bool startAutomatically = true;
    plat::Ref<plat::GameObject> loadingBarRoot;
    plat::Ref<plat::ui::Slider> loadingBar;
    plat::Ref<plat::ui::Text> statusText;
    bool hideWhenDone = false;
    bool forceScreenSpaceOverlay = true;
    int32_t canvasSortOrder = 9999;
    std::string preparingText = "Preparing DLC levels...";
    std::string downloadingText = "Downloading DLC levels... Check the progress in your device's notification bar";
    std::string readyText = "DLC levels loaded.";
    std::string failedText = "DLC download failed! Please check your connection and try again.";
    std::string disabledText = "DLC levels are available locally.";
    float noProgressTimeoutSeconds = 120;
    float totalDownloadTimeoutSeconds = 1800;

    // ---- state ----
    DownloadState State() const { return state; }
    float Progress01() const { return progress01; }
    int64_t DownloadedBytes() const { return downloadedBytes; }
    int64_t TotalBytes() const { return totalBytes; }
    const std::string& LastError() const { return lastError; }
    const std::string& CurrentStatusMessage() const { return currentStatusMessage; }

    // The surviving instance of this world, or null.
    static PadBackgroundDownloader* Instance();

    bool IsReady() const { return !playStoreVersion || state == DownloadState::Ready; }
    bool IsBusy() const { return state == DownloadState::Downloading; }
    bool CanLoadPreloadedContentNow() const { return IsReady(); }

    void BeginDownloadNow();
    void Retry();
    std::string GetWaitMessage() const;
    void HidePadUiIfAppropriate();

    // "1.5 KB", "5.0 MB", "1023 B".
    static std::string FormatBytes(int64_t bytes);

    void OnCreate() override;
    void OnStart() override;
    void OnDestroy() override;

    static void Describe(auto& t) {
        t.Field("playStoreVersion", &PadBackgroundDownloader::playStoreVersion)
            .Field("preloadAddressOrLabel", &PadBackgroundDownloader::preloadAddressOrLabel)
            .Field("startAutomatically", &PadBackgroundDownloader::startAutomatically)
            .Field("loadingBarRoot", &PadBackgroundDownloader::loadingBarRoot)
            .Field("loadingBar", &PadBackgroundDownloader::loadingBar)
            .Field("statusText", &PadBackgroundDownloader::statusText)
            .Field("hideWhenDone", &PadBackgroundDownloader::hideWhenDone)
            .Field("forceScreenSpaceOverlay", &PadBackgroundDownloader::forceScreenSpaceOverlay)
            .Field("canvasSortOrder", &PadBackgroundDownloader::canvasSortOrder)
            .Field("preparingText", &PadBackgroundDownloader::preparingText)
            .Field("downloadingText", &PadBackgroundDownloader::downloadingText)
            .Field("readyText", &PadBackgroundDownloader::readyText)
            .Field("failedText", &PadBackgroundDownloader::failedText)
            .Field("disabledText", &PadBackgroundDownloader::disabledText)
            .Field("noProgressTimeoutSeconds", &PadBackgroundDownloader::noProgressTimeoutSeconds)
            .Field("totalDownloadTimeoutSeconds", &PadBackgroundDownloader::totalDownloadTimeoutSeconds);
        t.Method("BeginDownloadNow", &PadBackgroundDownloader::BeginDownloadNow)
            .Method("Retry", &PadBackgroundDownloader::Retry)
            .Method("HidePadUiIfAppropriate", &PadBackgroundDownloader::HidePadUiIfAppropriate);
    }

private:
    plat::Routine StartAfterOneFrame();
    plat::Routine DownloadRoutine();
    void FailDownload(const std::string& text);
    void UpdateProgress();
    std::string DownloadingMessage() const;
    void ReleaseHandle();
    void ClearProgress();
    void BringToFront();
    void ShowBar(const std::string& status);
    void UpdateBar();
    void HideBar();

    DownloadState state = DownloadState::NotStarted;
    float progress01 = 0;
    int64_t downloadedBytes = 0;
    int64_t totalBytes = 0;
    std::string lastError;
    std::string currentStatusMessage;
    std::shared_ptr<plat::web::ContentDownload> handle;
    bool handleHeld = false;
    plat::RoutineHandle downloadRoutine;
    bool duplicate = false;
};

}  // namespace game
