#pragma once
// The settings panel and the owner of most player preferences: volumes, look
// sensitivity, interface scale, image effects, reflections, on-screen input,
// full screen, frame rate, resolution, quality, language, region and the
// custom key bindings, plus three actions behind prompts (reset everything,
// ask for account removal by mail, delete the avatar cache).
//
// It sits on the object of the scene's InputManager. When it starts it sets
// its controls from the stored values and applies them; the handlers bound to
// the controls write back only after that (`initialized`), so setting a
// control at start never stores anything. Every control is optional: a
// scene without the panel still applies what is stored.
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Routine.h"
#include "platform/render/Volume.h"
#include "platform/ui/CanvasScaler.h"
#include "platform/ui/Dropdown.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Scrollbar.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"

namespace game {

class Settings : public plat::Component {
public:
    // ---- scene values ----
    plat::Ref<plat::ui::Slider> masterVolume, musicVolume, viewSensitivity, UIScale;
    plat::Ref<plat::ui::Dropdown> resolution, region;
    plat::Ref<plat::ui::Toggle> imageEffectToggle, realtimeReflectionsToggle, onScreenInput, fullscreenToggle,
        defaultInputToggle;
    plat::Ref<plat::ui::InputField> customFPS, customScreensaver;
    plat::Ref<plat::ui::Text> FPSPlaceholder, defaultFPSText;
    std::vector<plat::Ref<plat::GameObject>> langRefresh;
    plat::Ref<plat::ui::Scrollbar> credits;
    plat::Ref<plat::GameObject> customInputLock;
    plat::Ref<plat::GameObject> pfpSelectionPanel, pfpSelectionPanelCloseButton;

    // ---- run time ----
    plat::Ref<plat::Volume> imageEffect;
    plat::Ref<plat::ui::CanvasScaler> uiScaler;
    bool initialized = false;
    std::string regionToSet;

    static constexpr const char* kReverbZoneName = "Reverb Zone (Name Important)";
    static constexpr const char* kChangingLanguage = "Changing Language...";
    static constexpr int kDefaultLanguage = 2;
    static constexpr int kMinimumFPS = 10;
    // Region codes by the region list's position.
    static constexpr std::array<const char*, 7> kRegions{"eu", "us", "usw", "asia", "jp", "kr", "sa"};
    // The locales that may be selected, by their index among the available
    // ones.
    static constexpr std::array<int, 5> kLanguages{2, 9, 10, 18, 20};

    // The code of a region list position ("eu" outside the list), and the
    // position of a code (0 for an unknown one).
    static std::string RegionCode(int position);
    static int RegionPosition(std::string_view code);
    // An accepted language index, else the default.
    static int AcceptedLanguage(int index);
    // The mail link that asks for the account's removal; the inserted values
    // are percent-encoded.
    static std::string AccountRemovalLink(std::string_view contactAddress, std::string_view username,
                                          std::string_view accountId);

    // ---- value handlers (these write only after the start routine) ----
    void VolumeChanged();
    void MusicVolumeChanged();
    void ViewSensitivityChanged();
    void UIScaleChanged();
    void ImageEffectToggled();
    void RealtimeReflectionsToggled();
    void OnScreenInput();
    void FullscreenToggled();
    void SetCustomFPS();
    void SetRegionPrompt();
    // ---- these act at once ----
    void SetQualityLevel(int index);
    void SetResolution();
    void ResetResolution();
    void ToggleCustomInput();
    void SetCustomScreensaverTime();
    void SetLanguage(int index);

    // ---- prompts and their actions ----
    void SetRegion();
    void ResetDataPrompt();
    void ResetPlayerPrefs();
    void RequestAccountRemovalPrompt();
    void RequestAccountRemoval();
    void DeleteAvatarCachePrompt();
    void DeleteAvatarCache();

    void UpdateRealtimeReflections();

    void OnEnable() override;
    void OnStart() override;

    static void Describe(auto& t) {
        using S = Settings;
        t.Field("masterVolume", &S::masterVolume).Field("musicVolume", &S::musicVolume);
        t.Field("viewSensitivity", &S::viewSensitivity).Field("UIScale", &S::UIScale);
        t.Field("resolution", &S::resolution).Field("region", &S::region);
        t.Field("imageEffectToggle", &S::imageEffectToggle);
        t.Field("realtimeReflectionsToggle", &S::realtimeReflectionsToggle);
        t.Field("onScreenInput", &S::onScreenInput).Field("fullscreenToggle", &S::fullscreenToggle);
        t.Field("defaultInputToggle", &S::defaultInputToggle);
        t.Field("customFPS", &S::customFPS).Field("customScreensaver", &S::customScreensaver);
        t.Field("FPSPlaceholder", &S::FPSPlaceholder).Field("defaultFPSText", &S::defaultFPSText);
        t.Field("langRefresh", &S::langRefresh).Field("credits", &S::credits);
        t.Field("customInputLock", &S::customInputLock);
        t.Field("pfpSelectionPanel", &S::pfpSelectionPanel);
        t.Field("pfpSelectionPanelCloseButton", &S::pfpSelectionPanelCloseButton);
        t.Method("VolumeChanged", &S::VolumeChanged).Method("MusicVolumeChanged", &S::MusicVolumeChanged);
        t.Method("ViewSensitivityChanged", &S::ViewSensitivityChanged).Method("UIScaleChanged", &S::UIScaleChanged);
        t.Method("ImageEffectToggled", &S::ImageEffectToggled);
        t.Method("RealtimeReflectionsToggled", &S::RealtimeReflectionsToggled);
        t.Method("OnScreenInput", &S::OnScreenInput).Method("FullscreenToggled", &S::FullscreenToggled);
        t.Method("SetCustomFPS", &S::SetCustomFPS).Method("SetRegionPrompt", &S::SetRegionPrompt);
        t.Method("SetQualityLevel", &S::SetQualityLevel).Method("SetResolution", &S::SetResolution);
        t.Method("ResetResolution", &S::ResetResolution).Method("ToggleCustomInput", &S::ToggleCustomInput);
        t.Method("SetCustomScreensaverTime", &S::SetCustomScreensaverTime);
        t.Method("SetLanguage", &S::SetLanguage);
        t.Method("ResetDataPrompt", &S::ResetDataPrompt);
        t.Method("RequestAccountRemovalPrompt", &S::RequestAccountRemovalPrompt);
        t.Method("DeleteAvatarCachePrompt", &S::DeleteAvatarCachePrompt);
    }

private:
    bool InMenu() const;
    void SetOverallVolume(float volume);
    void ApplyImageEffect(bool on);
    void ApplyUIScale(float value);
    void ApplyCustomInput(bool defaults);
    void ApplyMusicVolume(float value);
    void ApplyStoredValues();
    plat::Routine StartRoutineSteps();
    plat::Routine WaitUntilLangIsReady(int index);
    void ShowLangRefresh(bool on);
};

}  // namespace game
