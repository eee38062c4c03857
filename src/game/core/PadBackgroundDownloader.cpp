/*
 * Downloads a content package in the background and mirrors its progress in a bar. OnCreate claims
 * a per-world slot, OnStart schedules BeginDownloadNow one frame later, and that starts
 * DownloadRoutine, which polls the service's handle once a frame through UpdateProgress. The
 * routine ends in the Ready state or in FailDownload, and both give the handle back through
 * ReleaseHandle. The state field decides what a repeated BeginDownloadNow or a Retry may do. Text
 * reaches the screen by way of currentStatusMessage, which ShowBar and UpdateBar copy into the
 * label.
 */
#include "game/core/PadBackgroundDownloader.h"

#include <algorithm>
#include <cmath>

#include "game/core/CommonVars.h"
#include "platform/core/Format.h"
#include "platform/core/Log.h"
#include "platform/core/StateStore.h"
#include "platform/core/Time.h"
#include "platform/core/Transform.h"
#include "platform/core/World.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasGroup.h"

namespace game {

namespace {

// The world's surviving downloader.
struct PadDownloaderSlot {
    plat::Ref<PadBackgroundDownloader> instance;
};

}  // namespace

PadBackgroundDownloader* PadBackgroundDownloader::Instance() {
    return plat::StateStore::Current().Get<PadDownloaderSlot>().instance.Get();
}

// The unit is chosen from the whole byte count before rounding: 1610612736 gives "1.50 GB", and
// 1048575, one byte short of a megabyte, still counts as KB. Negative counts fall through to plain
// bytes.
std::string PadBackgroundDownloader::FormatBytes(int64_t bytes) {
    const auto value = static_cast<float>(bytes);
    if (bytes >= 1073741824) return plat::FormatFixed(value / 1073741824.0f, 2) + " GB";
    if (bytes >= 1048576) return plat::FormatFixed(value / 1048576.0f, 1) + " MB";
    if (bytes >= 1024) return plat::FormatFixed(value / 1024.0f, 1) + " KB";
    return plat::FormatInt(bytes) + " B";
}

// ---------------------------------------------------------------------------
// Creation and start

void PadBackgroundDownloader::OnCreate() {
    auto& slot = States().Get<PadDownloaderSlot>();
    // The first instance to be created keeps the slot; a later copy, for example from loading the
    // start-up scene again, removes itself.
    if (slot.instance && slot.instance.Get() != this) {
        GetLog().Info("[PAD] Duplicate PadBackgroundDownloader destroyed: " + gameObject->Name());
        // OnStart and OnDestroy test this flag, so the discarded copy neither starts a download
        // nor touches the slot of the surviving one.
        duplicate = true;
        Destroy(gameObject);
        return;
    }
    slot.instance.Reset(this);
    GetWorld().MarkPersistent(gameObject);
    CommonVars::Get().playStoreVersion = playStoreVersion;
    BringToFront();
    // HideBar deactivates the root. If that were this very object, hiding the bar would deactivate
    // the downloader with it.
    if (loadingBarRoot.Get() == gameObject)
        GetLog().Error("[PAD] loadingBarRoot must be a child root, not the PADCanvas object itself.");
    ClearProgress();
    state = DownloadState::NotStarted;
    if (playStoreVersion) {
        ShowBar(preparingText);
    } else {
        // The text is set directly because ShowBar would switch the bar on, and in this build it
        // stays hidden.
        currentStatusMessage = disabledText;
        UpdateBar();
        HideBar();
    }
    GetLog().Info("[PAD] Created. Store build: " + plat::FormatBool(playStoreVersion) +
                  ", label: " + preloadAddressOrLabel);
}

void PadBackgroundDownloader::OnStart() {
    if (duplicate) return;
    GetLog().Info("[PAD] Started. Start automatically: " + plat::FormatBool(startAutomatically) +
                  ", store build: " + plat::FormatBool(playStoreVersion));
    if (!playStoreVersion || !startAutomatically) return;
    ShowBar(preparingText);
    StartRoutine(StartAfterOneFrame());
}

// The one-frame wait lets the frame that runs OnStart finish before the download begins.
plat::Routine PadBackgroundDownloader::StartAfterOneFrame() {
    co_await plat::NextFrame{};
    GetLog().Info("[PAD] Startup scene loaded. Beginning DLC download immediately.");
    BeginDownloadNow();
}

// Empties the slot only if it still refers to this instance, and releases a download that is still
// held.
void PadBackgroundDownloader::OnDestroy() {
    if (duplicate) return;
    auto& slot = States().Get<PadDownloaderSlot>();
    if (slot.instance.Get() == this) slot.instance.Reset();
    ReleaseHandle();
}

// ---------------------------------------------------------------------------
// The download

void PadBackgroundDownloader::BeginDownloadNow() {
    // A build without downloads reports full progress and zero bytes, and the routine is never
    // started.
    if (!playStoreVersion) {
        state = DownloadState::DisabledForThisBuild;
        progress01 = 1;
        downloadedBytes = totalBytes = 0;
        lastError.clear();
        currentStatusMessage = disabledText;
        UpdateBar();
        HideBar();
        return;
    }
    // A call during or after a successful download just shows the current status again. After a
    // failure the call goes on and starts a new attempt, even without Retry.
    if (state == DownloadState::Downloading || state == DownloadState::Ready) {
        ShowBar(currentStatusMessage);
        UpdateBar();
        return;
    }
    if (preloadAddressOrLabel.empty()) {
        FailDownload("Preload address is empty!");
        return;
    }
    ShowBar(currentStatusMessage);
    // A routine left from an earlier attempt is stopped first, so that two loops never write the
    // same progress fields.
    if (downloadRoutine) StopRoutine(downloadRoutine);
    downloadRoutine = StartRoutine(DownloadRoutine());
}

plat::Routine PadBackgroundDownloader::DownloadRoutine() {
    // Set before the first wait, so that another BeginDownloadNow meanwhile takes the early
    // return.
    state = DownloadState::Downloading;
    lastError.clear();
    ClearProgress();
    ShowBar(downloadingText + " 0%");
    GetLog().Info("[PAD] Starting DLC dependency download for label/address: " + preloadAddressOrLabel);
    auto& service = plat::web::ContentDownloads(GetWorld());
    // Has to come before the assignment: overwriting the handle first would lose the old one
    // without releasing it at the service.
    ReleaseHandle();
    handle = service.DownloadDependencies(preloadAddressOrLabel);
    handleHeld = true;
    const plat::Time& time = GetTime();
    const double startTime = time.RealtimeSinceStartup();
    double lastProgressTime = startTime;
    // Starting below zero makes the first sample count as progress even when it is 0.
    float lastProgress = -1;
    for (;;) {
        // Completion is read before the figures are. When the loop ends, UpdateProgress has
        // therefore run once more after completion and holds the final numbers.
        const bool done = handle->IsDone();
        UpdateProgress();
        if (done) break;
        const double now = time.RealtimeSinceStartup();
        // Tiny steps add up, because lastProgress moves only when the gap exceeds 0.001. From
        // 0.500, a sample of 0.5005 leaves the stall clock running, and a later 0.502 resets it.
        if (progress01 > lastProgress + 0.001f) {
            lastProgress = progress01;
            lastProgressTime = now;
        }
        // This limit holds even while progress is being made; the default of 1800 seconds is half
        // an hour.
        if (now - startTime > totalDownloadTimeoutSeconds) {
            FailDownload("DLC download timed out! Please check your connection and try again.");
            co_return;
        }
        // The stall limit applies strictly between 0 and 1. A download still waiting at 0, or
        // finishing at 1, is bounded by the total limit alone.
        if (progress01 > 0 && progress01 < 1 && now - lastProgressTime > noProgressTimeoutSeconds) {
            FailDownload("DLC download stopped making progress! Please check your connection and try again.");
            co_return;
        }
        co_await plat::NextFrame{};
    }
    // Tested before Succeeded, so that an invalid handle is not asked for its result.
    if (!handle->IsValid()) {
        FailDownload("DLC download operation became invalid!");
        co_return;
    }
    if (!handle->Succeeded()) {
        // The full message is composed before FailDownload runs, since that call releases the
        // handle the error text was read from.
        const std::string& why = handle->ErrorText();
        FailDownload(why.empty() ? failedText : failedText + " " + why);
        co_return;
    }
    state = DownloadState::Ready;
    progress01 = 1;
    // The last sample may fall short of the total, so the count is raised to match the full bar.
    if (totalBytes > 0) downloadedBytes = totalBytes;
    lastError.clear();
    ShowBar(readyText);
    UpdateBar();
    GetLog().Info("[PAD] DLC dependency download completed successfully.");
    ReleaseHandle();
    if (hideWhenDone) HideBar();
}

// Common end of every failed attempt. The text is kept in lastError as well as on the bar, so
// GetWaitMessage can still give it after the status line has changed.
void PadBackgroundDownloader::FailDownload(const std::string& text) {
    lastError = text;
    state = DownloadState::Failed;
    GetLog().Error("[PAD] " + text);
    ShowBar(text);
    UpdateBar();
    ReleaseHandle();
}

void PadBackgroundDownloader::UpdateProgress() {
    if (!handleHeld || !handle || !handle->IsValid()) return;
    const plat::web::DownloadStatus status = handle->GetDownloadStatus();
    // Without a size from the service, its own percentage is used. If an earlier sample gave a
    // total, the bytes are estimated from it: 0.25 of 200 MB counts as 50 MB.
    if (status.totalBytes <= 0) {
        progress01 = std::clamp(handle->PercentComplete(), 0.0f, 1.0f);
        if (totalBytes > 0) downloadedBytes = static_cast<int64_t>(static_cast<double>(progress01) * totalBytes);
    } else {
        downloadedBytes = status.downloadedBytes;
        totalBytes = status.totalBytes;
        // Divides in double, because large byte counts lose digits in float, and clamps so the
        // slider stays within 0 and 1.
        progress01 = std::clamp(static_cast<float>(static_cast<double>(downloadedBytes) / totalBytes), 0.0f, 1.0f);
    }
    currentStatusMessage = DownloadingMessage();
    UpdateBar();
}

// With 52428800 of 209715200 bytes the text ends in "25% (50.0 MB / 200.0 MB)". While the total is
// unknown there are no figures at all.
std::string PadBackgroundDownloader::DownloadingMessage() const {
    if (totalBytes <= 0) return downloadingText;
    return downloadingText + " " + plat::FormatFixed(progress01 * 100.0, 0) + "% (" + FormatBytes(downloadedBytes) +
           " / " + FormatBytes(totalBytes) + ")";
}

// Can be called repeatedly: the flag and the pointer are cleared together, so a handle is released
// once.
void PadBackgroundDownloader::ReleaseHandle() {
    if (handleHeld && handle) plat::web::ContentDownloads(GetWorld()).Release(handle);
    handle.reset();
    handleHeld = false;
}

void PadBackgroundDownloader::ClearProgress() {
    progress01 = 0;
    downloadedBytes = totalBytes = 0;
    lastError.clear();
}

// Ignored while a download runs. Resetting the state to NotStarted matters after a success,
// because BeginDownloadNow would return early on Ready; a retry then downloads again.
void PadBackgroundDownloader::Retry() {
    if (!playStoreVersion || state == DownloadState::Downloading) return;
    ReleaseHandle();
    ClearProgress();
    state = DownloadState::NotStarted;
    ShowBar("Retrying DLC download...");
    BeginDownloadNow();
}

// An empty string means there is nothing to wait for. NotStarted and DisabledForThisBuild both
// give the preparing text.
std::string PadBackgroundDownloader::GetWaitMessage() const {
    switch (state) {
        case DownloadState::Downloading: return DownloadingMessage();
        case DownloadState::Ready: return {};
        case DownloadState::Failed: return lastError.empty() ? failedText : lastError;
        default: return preparingText;
    }
}

void PadBackgroundDownloader::HidePadUiIfAppropriate() {
    if (hideWhenDone) HideBar();
}

// ---------------------------------------------------------------------------
// The bar

void PadBackgroundDownloader::BringToFront() {
    // Called by ShowBar and UpdateBar, so during a download the sort order and the last-sibling
    // place are set again every frame, whatever changed them in between.
    if (!forceScreenSpaceOverlay) return;
    if (auto* canvas = gameObject->GetComponent<plat::ui::Canvas>()) {
        canvas->SetEnabled(true);
        canvas->renderMode = plat::ui::RenderMode::ScreenOverlay;
        canvas->overrideSorting = true;
        canvas->sortingOrder = canvasSortOrder;
    }
    if (auto* group = gameObject->GetComponent<plat::ui::CanvasGroup>()) {
        group->alpha = 1;
        // The overlay covers other UI, so it must let clicks through to what lies beneath.
        group->interactable = false;
        group->blocksRaycasts = false;
    }
    GetTransform().SetAsLastSibling();
}

// The argument may be currentStatusMessage itself, as in BeginDownloadNow; the self-assignment
// leaves it unchanged.
void PadBackgroundDownloader::ShowBar(const std::string& status) {
    currentStatusMessage = status;
    BringToFront();
    if (auto* root = loadingBarRoot.Get()) root->SetActive(true);
    if (auto* bar = loadingBar.Get()) bar->gameObject->SetActive(true);
    if (auto* text = statusText.Get()) {
        text->gameObject->SetActive(true);
        text->SetText(currentStatusMessage);
    }
    if (auto* canvas = gameObject->GetComponent<plat::ui::Canvas>()) canvas->ForceUpdateCanvases();
}

// Refreshes the values without activating the root, the slider or the label, so a hidden bar stays
// hidden.
void PadBackgroundDownloader::UpdateBar() {
    BringToFront();
    if (auto* bar = loadingBar.Get()) {
        bar->minValue = 0;
        bar->maxValue = 1;
        // Sets the value without firing the slider's change callbacks.
        bar->SetWithoutNotify(progress01);
    }
    if (auto* text = statusText.Get()) text->SetText(currentStatusMessage);
    if (auto* canvas = gameObject->GetComponent<plat::ui::Canvas>()) canvas->ForceUpdateCanvases();
}

void PadBackgroundDownloader::HideBar() {
    if (auto* root = loadingBarRoot.Get()) root->SetActive(false);
    if (auto* canvas = gameObject->GetComponent<plat::ui::Canvas>()) canvas->ForceUpdateCanvases();
}

}  // namespace game
