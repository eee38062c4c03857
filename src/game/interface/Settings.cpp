/*
 * Ties the settings controls to the stored preferences and to the parts of the game they steer. A
 * start routine puts the stored values into the controls without notifying them, waits for the
 * localisation, sets the language and then sets initialized, which most value handlers require
 * before they act. From then on a handler reads its control, stores the value and applies it,
 * often through the same helper that loading uses. Language changes run in a routine of their own,
 * which keeps the game muted behind a loading panel until the locale is ready.
 */
#include "game/interface/Settings.h"

#include <charconv>
#include <optional>

#include "game/account/BackendSettings.h"
#include "game/core/AccountInfo.h"
#include "game/core/CommonVars.h"
#include "game/core/ControllerKCC.h"
#include "game/core/InputManager.h"
#include "game/core/LangStrings.h"
#include "game/core/MouseLook.h"
#include "game/core/NetManager.h"
#include "game/core/UIStuff.h"
#include "game/interface/Screensaver.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Application.h"
#include "platform/core/Files.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Prefs.h"
#include "platform/core/SceneGraph.h"
#include "platform/core/SceneManager.h"
#include "platform/render/Light.h"
#include "platform/ui/Layout.h"
#include "platform/ui/Localization.h"

namespace game {

namespace {

struct Resolution {
    int width, height;
};

// Positions 1 to 19 of the resolution list; position 0 changes nothing.
constexpr std::array<Resolution, 19> kResolutions{{
    {640, 360},   {800, 600},   {1024, 768},  {1280, 720},  {1280, 800},  {1280, 1024}, {1360, 768},
    {1366, 768},  {1440, 900},  {1536, 864},  {1600, 900},  {1680, 1050}, {1920, 1080}, {1920, 1200},
    {2048, 1152}, {2560, 1080}, {2560, 1440}, {3440, 1440}, {3840, 2160},
}};

// A whole decimal number and nothing else (a sign allowed).
std::optional<int> WholeNumber(std::string_view text) {
    int value = 0;
    const char* end = text.data() + text.size();
    // from_chars takes a minus but neither a plus nor leading spaces, and stops at the first
    // character that does not fit. So "60" gives 60, while "60a", "+60" and a number too large for
    // an int give none.
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (text.empty() || ec != std::errc() || ptr != end) return std::nullopt;
    return value;
}

template <class T>
T* Get(const plat::Ref<T>& ref) {
    return ref.Get();
}

// Percent-encoding for a mail link's parameter: everything but unreserved
// characters, a space as "%20".
std::string PercentEncode(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (char ch : text) {
        // A char may be signed, and a byte above 127 would then be negative and give a wrong index
        // into kHex below.
        const auto c = static_cast<unsigned char>(ch);
        const bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                          c == '.' || c == '_' || c == '~';
        if (keep) {
            out += ch;
            continue;
        }
        // The high four bits come first, then the low four: '&' is 0x26 and becomes "%26". A
        // character of several UTF-8 bytes gives one such triple per byte.
        out += '%';
        out += kHex[c >> 4];
        out += kHex[c & 15];
    }
    return out;
}

}  // namespace

// ---------------------------------------------------------------------------
// Tables

std::string Settings::RegionCode(int position) {
    // A position outside the list gives the first region. RegionPosition falls back to 0 for an
    // unknown code, so both directions agree on the same default.
    if (position < 0 || position >= static_cast<int>(kRegions.size())) return kRegions[0];
    return kRegions[static_cast<size_t>(position)];
}

int Settings::RegionPosition(std::string_view code) {
    for (size_t i = 0; i < kRegions.size(); ++i)
        if (code == kRegions[i]) return static_cast<int>(i);
    return 0;
}

// Returns the index itself only when kLanguages holds it, so a stored number that is not in that
// table ends as kDefaultLanguage.
int Settings::AcceptedLanguage(int index) {
    for (int accepted : kLanguages)
        if (index == accepted) return index;
    return kDefaultLanguage;
}

std::string Settings::AccountRemovalLink(std::string_view contactAddress, std::string_view username,
                                         std::string_view accountId) {
    // The size test keeps the unsigned subtraction from wrapping on a short id: "123456789" gives
    // "3456789", while "12345" is used whole.
    const std::string_view lastSeven = accountId.size() > 7 ? accountId.substr(accountId.size() - 7) : accountId;
    // The address is the deployment's; the name and the id are the account's
    // and are encoded so that they stay inside their parameter.
    return "mailto:" + std::string(contactAddress) + "?subject=Account%20Removal%20Request%20for%20" +
           PercentEncode(username) +
           "&body=Hello,%20I%20would%20like%20to%20remove%20my%20data%20from%20Tolvane%20servers%20permanently.%20"
           "The%20last%207%20digits%20of%20my%20user%20ID%20is%20" +
           PercentEncode(lastSeven);
}

// ---------------------------------------------------------------------------
// Enable and start

bool Settings::InMenu() const { return ActiveScene().name == "Menu"; }

void Settings::OnEnable() {
    // The manager is shared through CommonVars, and an object without one leaves the shared
    // reference alone.
    if (auto* input = GetComponent<InputManager>()) CommonVars::Get().inputManager.Reset(input);
    // Cleared before the search, so that finding nothing leaves an empty reference, which
    // ApplyImageEffect skips, and not one from an earlier enable. The canvas scaler below is
    // handled the same way.
    imageEffect.Reset();
    if (FindObjectOfType<plat::Volume>(true))
        if (plat::GameObject* fx = FindWithTag("HeavyImageFX")) imageEffect.Reset(fx->GetComponent<plat::Volume>());
    // This is only the starting state: a stored "ImageEffects" of 1 turns the effect on again in
    // ApplyStoredValues.
    if (App().device.isAndroid)
        if (plat::Volume* fx = imageEffect.Get()) fx->SetEnabled(false);
    uiScaler.Reset();
    if (plat::GameObject* canvas = FindWithTag("Canvas")) uiScaler.Reset(canvas->GetComponent<plat::ui::CanvasScaler>());
}

void Settings::OnStart() { StartRoutine(StartRoutineSteps()); }

// Changes the live volume and stores nothing. The language change relies on this: it mutes with 0
// and later reads the player's volume back from the preference.
void Settings::SetOverallVolume(float volume) {
    State<plat::AudioLog>().masterVolume = volume;
    // The reverb only plays while anything can be heard.
    if (plat::GameObject* zone = Find(kReverbZoneName)) zone->SetActive(volume != 0);
}

void Settings::ApplyImageEffect(bool on) {
    if (plat::Volume* fx = imageEffect.Get()) fx->SetEnabled(on);
}

void Settings::ApplyUIScale(float value) {
    if (plat::ui::CanvasScaler* scaler = uiScaler.Get()) scaler->referenceResolution = {value, value};
}

void Settings::ApplyMusicVolume(float value) {
    if (plat::GameObject* music = FindWithTag("Music"))
        if (auto* source = music->GetComponent<plat::AudioSource>()) source->volume = value;
}

// The flag is the opposite of the stored "CustomInput": a stored 1 arrives here as false, which
// turns the override on and takes the lock off the custom keys.
void Settings::ApplyCustomInput(bool defaults) {
    if (InputManager* input = CommonVars::Get().inputManager.Get()) input->overrideDefaultInput = !defaults;
    SetActive(customInputLock, defaults);
}

// The first step of the start routine: every control from its stored value.
void Settings::ApplyStoredValues() {
    // The values are applied directly here, because the controls are set without notification and
    // most handlers would still refuse. For most keys a missing entry leaves the control and the
    // game as they are.
    plat::Prefs& prefs = GetPrefs();
    const plat::DeviceInfo& device = App().device;
    // Only the slider is set here; StartRoutineSteps applies the music volume later, and only in
    // the menu.
    if (auto* slider = Get(musicVolume); slider && prefs.HasKey("MusicVolume"))
        slider->SetWithoutNotify(prefs.GetFloat("MusicVolume"));
    // Unlike the other keys in this method, a missing one is stored at once, as 0.5.
    if (!prefs.HasKey("ViewSensitivity")) prefs.SetFloat("ViewSensitivity", 0.5f);
    else if (auto* slider = Get(viewSensitivity)) slider->SetWithoutNotify(prefs.GetFloat("ViewSensitivity"));
    if (prefs.HasKey("MasterVolume")) {
        const float volume = prefs.GetFloat("MasterVolume");
        if (auto* slider = Get(masterVolume)) slider->SetWithoutNotify(volume);
        SetOverallVolume(volume);
    }
    if (prefs.HasKey("ImageEffects")) {
        const bool on = prefs.GetInt("ImageEffects") == 1;
        if (auto* toggle = Get(imageEffectToggle)) toggle->SetWithoutNotify(on);
        ApplyImageEffect(on);
    } else if (auto* toggle = Get(imageEffectToggle)) {
        // No choice is stored yet: the toggle shows off on Android, in line with OnEnable, which
        // disables the effect there, and on elsewhere.
        toggle->SetWithoutNotify(!device.isAndroid);
    }
    if (prefs.HasKey("RealtimeReflections")) {
        if (auto* toggle = Get(realtimeReflectionsToggle))
            toggle->SetWithoutNotify(prefs.GetInt("RealtimeReflections") == 1);
        // This reads the preference and not the toggle, so it also works in a scene that has no
        // such toggle.
        UpdateRealtimeReflections();
    }
    if (prefs.HasKey("Fullscreen")) {
        const bool full = prefs.GetInt("Fullscreen") == 1;
        if (auto* toggle = Get(fullscreenToggle)) toggle->SetWithoutNotify(full);
        App().fullScreen = full;
    }
    if (prefs.HasKey("UIScale")) {
        const float scale = prefs.GetFloat("UIScale");
        if (auto* slider = Get(UIScale)) slider->SetWithoutNotify(scale);
        ApplyUIScale(scale);
    }
    const std::string scene = ActiveScene().name;
    if (prefs.HasKey("OnScreenInput")) {
        const bool on = prefs.GetInt("OnScreenInput") == 1;
        if (auto* toggle = Get(onScreenInput)) toggle->SetWithoutNotify(on);
        // In the menu and the startup scene only the toggle is set; the screen input itself is
        // started or stopped in other scenes.
        if (scene != "Menu" && scene != "Startup")
            if (InputManager* input = CommonVars::Get().inputManager.Get()) input->StartScreenInput(on);
    } else if (auto* toggle = Get(onScreenInput)) {
        toggle->SetWithoutNotify(device.isAndroid);
    }
    // Without a stored rate the target is the screen's refresh rate, the same number that the
    // default text below shows.
    App().targetFrameRate = prefs.HasKey("FPS") ? prefs.GetInt("FPS") : App().refreshRate;
    if (prefs.HasKey("CustomInput")) {
        const bool defaults = prefs.GetInt("CustomInput") != 1;
        if (auto* toggle = Get(defaultInputToggle)) toggle->SetWithoutNotify(defaults);
        ApplyCustomInput(defaults);
    }
    SetText(defaultFPSText, "Target FPS (Default: " + std::to_string(App().refreshRate) + ")");
}

plat::Routine Settings::StartRoutineSteps() {
    ApplyStoredValues();
    // The localisation service completes its first load in any case (a
    // missing table falls back to the start locale's).
    const plat::Until ready{[this] { return State<plat::ui::Localization>().IsInitialised(); }};
    // The stored values above are in force before this wait; the language, the region and the
    // music volume come after it.
    co_await ready;

    plat::Prefs& prefs = GetPrefs();
    // With the close button hidden, the panel cannot be dismissed by that button while the picture
    // is still number 1.
    if (pfpSelectionPanel && AccountInfo::Get().profilePicture == 1) {
        SetActive(pfpSelectionPanel, true);
        SetActive(pfpSelectionPanelCloseButton, false);
    }
    // This starts a routine of its own that goes on after this one, so the game stays muted until
    // that routine restores the volume.
    SetLanguage(prefs.HasKey("Language") ? prefs.GetInt("Language") : kDefaultLanguage);
    if (InMenu()) {
        if (prefs.HasKey("PreferedRegion")) {
            CommonVars::Get().preferedRegion = prefs.GetString("PreferedRegion");
            if (auto* list = Get(region)) list->SetWithoutNotify(RegionPosition(CommonVars::Get().preferedRegion));
        } else {
            prefs.SetString("PreferedRegion", "eu");
        }
        if (prefs.HasKey("MusicVolume")) ApplyMusicVolume(prefs.GetFloat("MusicVolume"));
    }
    // From here on the value handlers act. Set any earlier, a change event fired during loading
    // could be stored as if the player had made it.
    initialized = true;
    if (auto* slider = Get(masterVolume))
        if (plat::Transform* parent = slider->GetTransform().Parent())
            if (auto* panel = parent->gameObject->GetComponent<plat::ui::RectTransform>())
                plat::ui::RebuildLayoutNow(*panel);
}

// ---------------------------------------------------------------------------
// Value handlers

void Settings::VolumeChanged() {
    const auto* slider = Get(masterVolume);
    if (!initialized || !slider) return;
    GetPrefs().SetFloat("MasterVolume", slider->Value());
    SetOverallVolume(slider->Value());
}

void Settings::MusicVolumeChanged() {
    const auto* slider = Get(musicVolume);
    if (!initialized || !slider) return;
    GetPrefs().SetFloat("MusicVolume", slider->Value());
    ApplyMusicVolume(slider->Value());
}

void Settings::ViewSensitivityChanged() {
    const auto* slider = Get(viewSensitivity);
    if (!initialized || !slider) return;
    // Stored first, because the SetSensitivity calls below are not handed the new value.
    GetPrefs().SetFloat("ViewSensitivity", slider->Value());
    for (MouseLook* look : FindObjectsOfType<MouseLook>(true)) look->SetSensitivity();
    for (ControllerKCC* controller : FindObjectsOfType<ControllerKCC>(true)) controller->SetSensitivity();
}

void Settings::UIScaleChanged() {
    const auto* slider = Get(UIScale);
    if (!initialized || !slider) return;
    GetPrefs().SetFloat("UIScale", slider->Value());
    ApplyUIScale(slider->Value());
}

void Settings::ImageEffectToggled() {
    const auto* toggle = Get(imageEffectToggle);
    if (!initialized || !toggle) return;
    GetPrefs().SetInt("ImageEffects", toggle->isOn ? 1 : 0);
    ApplyImageEffect(toggle->isOn);
}

void Settings::RealtimeReflectionsToggled() {
    const auto* toggle = Get(realtimeReflectionsToggle);
    if (!initialized || !toggle) return;
    // Stored before the update, which decides by the preference and not by the toggle.
    GetPrefs().SetInt("RealtimeReflections", toggle->isOn ? 1 : 0);
    UpdateRealtimeReflections();
}

void Settings::OnScreenInput() {
    const auto* toggle = Get(onScreenInput);
    if (!initialized || !toggle) return;
    GetPrefs().SetInt("OnScreenInput", toggle->isOn ? 1 : 0);
    // In the menu the choice is only stored; ApplyStoredValues acts on it when the settings start
    // in a level.
    if (InMenu()) return;
    if (InputManager* input = CommonVars::Get().inputManager.Get()) input->StartScreenInput(toggle->isOn);
}

void Settings::FullscreenToggled() {
    const auto* toggle = Get(fullscreenToggle);
    if (!initialized || !toggle) return;
    GetPrefs().SetInt("Fullscreen", toggle->isOn ? 1 : 0);
    App().fullScreen = toggle->isOn;
}

void Settings::SetCustomFPS() {
    plat::ui::InputField* field = Get(customFPS);
    if (!initialized || !field) return;
    if (field->GetText().empty()) {
        SetText(FPSPlaceholder, "Enter FPS here");
        return;
    }
    const std::optional<int> fps = WholeNumber(field->GetText());
    // Text that is not a whole number stays in the field, and neither the rate nor the preference
    // changes.
    if (!fps) return;
    if (*fps >= kMinimumFPS) {
        App().targetFrameRate = *fps;
        GetPrefs().SetInt("FPS", *fps);
        return;
    }
    // The field is emptied so that the placeholder, which carries the message, can be seen.
    field->SetText("");
    SetText(FPSPlaceholder, "Must be higher than 10!");
}

void Settings::SetRegionPrompt() {
    if (!initialized) return;
    const auto* list = Get(region);
    // Fixed when the prompt opens, so that SetRegion uses the region the player was asked about
    // even if the list changes before the answer.
    regionToSet = RegionCode(list ? list->Value() : 0);
    const LangStrings& s = LangStrings::Get();
    // The answer comes later, perhaps when this component is gone; the callback then gets null
    // from the reference and does nothing. The other prompts work the same way.
    plat::Ref<Settings> self(this);
    UIStuff::ShowYesNoPanel(s.setRegionPromptTitle, s.setRegionPromptMessage, [self] {
        if (Settings* settings = self.Get()) settings->SetRegion();
    });
}

void Settings::SetRegion() {
    CommonVars::Get().preferedRegion = regionToSet;
    GetPrefs().SetString("PreferedRegion", regionToSet);
    // In a level the running session stays; the next load uses the region.
    if (NetManager* manager = FindObjectOfType<NetManager>(true)) manager->SetRegion();
}

void Settings::SetQualityLevel(int index) {
    // Set before the update, which reads the level when no reflection choice is stored.
    App().qualityLevel = index;
    UpdateRealtimeReflections();
}

void Settings::SetResolution() {
    const auto* list = Get(resolution);
    const int position = list ? list->Value() : 0;
    if (position < 1 || position > static_cast<int>(kResolutions.size())) return;
    // List positions are one ahead of the table: position 4 reads entry 3, which is 1280 by 720.
    const Resolution& r = kResolutions[static_cast<size_t>(position - 1)];
    const auto* full = Get(fullscreenToggle);
    // Without a toggle in the scene the current full-screen state is kept.
    App().SetResolution(r.width, r.height, full ? full->isOn : App().fullScreen);
}

void Settings::ResetResolution() {
    // The screen the application reports stands for the main display.
    const auto* full = Get(fullscreenToggle);
    App().SetResolution(App().screenWidth, App().screenHeight, full ? full->isOn : App().fullScreen);
}

void Settings::ToggleCustomInput() {
    const auto* toggle = Get(defaultInputToggle);
    if (!toggle) return;
    const bool defaults = toggle->isOn;
    ApplyCustomInput(defaults);
    // The defaults store 0, so that custom keys can be turned off again.
    GetPrefs().SetInt("CustomInput", defaults ? 0 : 1);
}

void Settings::SetCustomScreensaverTime() {
    const auto* field = Get(customScreensaver);
    if (!field) return;
    const std::optional<int> seconds = WholeNumber(field->GetText());
    if (!seconds) return;
    // Zero and negative numbers are stored too, as Restart takes them to mean that the idle screen
    // is off. The value must be stored before that call, which reads it back from the preference.
    GetPrefs().SetInt("ScreensaverTime", *seconds);
    if (Screensaver* saver = FindObjectOfType<Screensaver>(true)) saver->Restart();
}

// ---------------------------------------------------------------------------
// Language

void Settings::ShowLangRefresh(bool on) {
    for (const auto& object : langRefresh) SetActive(object, on);
}

void Settings::SetLanguage(int index) {
    index = AcceptedLanguage(index);
    // The mute, the refresh objects and the loading panel stay until WaitUntilLangIsReady ends,
    // which undoes all three.
    SetOverallVolume(0);
    ShowLangRefresh(true);
    UIStuff::ShowLoading(kChangingLanguage);
    GetPrefs().SetInt("Language", index);
    // The routine waits for the end of the frame before it selects a locale, so the rest of this
    // method runs before the switch.
    StartRoutine(WaitUntilLangIsReady(index));
    // A recorded kick is reported once: the key goes back to 0 below, so the next language change
    // in the menu does not show the message again.
    if (InMenu() && GetPrefs().HasKey("KickedByAdmin") && GetPrefs().GetInt("KickedByAdmin") == 1) {
        const LangStrings& s = LangStrings::Get();
        UIStuff::ShowError(s.kickedByAdminTitle, s.kickedByAdminMessage);
        GetPrefs().SetInt("KickedByAdmin", 0);
    }
}

plat::Routine Settings::WaitUntilLangIsReady(int index) {
    plat::ui::Localization& localization = State<plat::ui::Localization>();
    const plat::Until ready{[&localization] { return localization.IsInitialised(); }};
    co_await plat::EndOfFrame{};
    co_await ready;

    // Repeated after the waits, because an earlier run of this routine may have ended in the
    // meantime and brought back the sound and the view.
    ShowLangRefresh(true);
    UIStuff::ShowLoading(kChangingLanguage);
    SetOverallVolume(0);
    // A locale past the list falls back to the default one, else the first.
    const int count = static_cast<int>(localization.AvailableLocales().size());
    // With two locales, an index of 3 becomes kDefaultLanguage if that is below 2 and otherwise 0.
    // With no locales at all, nothing is selected.
    if (index >= count) index = kDefaultLanguage < count ? kDefaultLanguage : 0;
    if (count > 0) localization.SelectLocale(index);
    // Selecting a locale can start another load, so the same condition is awaited again before the
    // screen and the sound come back.
    co_await ready;

    ShowLangRefresh(false);
    plat::Prefs& prefs = GetPrefs();
    // Taken from the preference, since the live volume is 0 by now; a player who never stored one
    // gets full volume.
    SetOverallVolume(prefs.HasKey("MasterVolume") ? prefs.GetFloat("MasterVolume") : 1.0f);
    UIStuff::HideLoading();
    if (plat::ui::Scrollbar* bar = Get(credits)) bar->Set(1);
}

// ---------------------------------------------------------------------------
// Reflections

void Settings::UpdateRealtimeReflections() {
    // The preference picks one of three cases. When it is missing, realtime probes follow the
    // quality level: off at 1, on at 2. When it is 1, realtime probes are turned on, and in the
    // menu probes of the other modes as well. Any other value turns realtime probes off, except in
    // the menu, where it changes nothing.
    plat::Prefs& prefs = GetPrefs();
    const bool menu = InMenu();
    for (plat::ReflectionProbe* probe : FindObjectsOfType<plat::ReflectionProbe>(true)) {
        const bool realtime = probe->mode == plat::ReflectionProbeMode::Realtime;
        if (!prefs.HasKey("RealtimeReflections")) {
            if (realtime) probe->SetEnabled(App().qualityLevel >= 2);
        } else if (prefs.GetInt("RealtimeReflections") == 1) {
            if (realtime || menu) probe->SetEnabled(true);
        } else if (!menu && realtime) {
            probe->SetEnabled(false);
        }
    }
}

// ---------------------------------------------------------------------------
// Prompts

void Settings::ResetDataPrompt() {
    const LangStrings& s = LangStrings::Get();
    plat::Ref<Settings> self(this);
    UIStuff::ShowYesNoPanel(s.promptResetAllSettingsTitle, s.promptResetAllSettingsMessage, [self] {
        if (Settings* settings = self.Get()) settings->ResetPlayerPrefs();
    });
}

void Settings::ResetPlayerPrefs() {
    // Language, region and the rest go before the menu loads, so settings that start there find no
    // stored keys and use their defaults.
    GetPrefs().DeleteAll();
    Scenes().LoadScene("Menu");
}

void Settings::RequestAccountRemovalPrompt() {
    const LangStrings& s = LangStrings::Get();
    plat::Ref<Settings> self(this);
    UIStuff::ShowYesNoPanel(s.removeTolvaneAccountTitle, s.removeTolvaneAccountText, [self] {
        if (Settings* settings = self.Get()) settings->RequestAccountRemoval();
    });
}

// Removes nothing itself: it opens a prepared mail, which the player still has to send.
void Settings::RequestAccountRemoval() {
    const BackendSettings& backend = BackendSettings::Get();
    // The contact address is read from backend.values below, so this check has to come first.
    if (!backend.Ready()) {
        BackendSettings::ShowConfigurationError();
        return;
    }
    const AccountInfo& account = AccountInfo::Get();
    // The launcher gets the link as one argument, never through a shell.
    if (!App().OpenUrl(AccountRemovalLink(backend.values->contactAddress, account.username, account.id)))
        GetLog().Warn("The account removal mail could not be opened");
}

void Settings::DeleteAvatarCachePrompt() {
    const LangStrings& s = LangStrings::Get();
    plat::Ref<Settings> self(this);
    UIStuff::ShowYesNoPanel(s.removeAvatarCacheTitle, s.removeAvatarCacheText, [self] {
        if (Settings* settings = self.Get()) settings->DeleteAvatarCache();
    });
}

void Settings::DeleteAvatarCache() {
    UIStuff::ShowLoading("Attempting to delete...");
    const std::string folder = App().persistentDataPath + "/Avatars";
    // An empty string means success. A missing folder gets a text of its own and is therefore
    // shown as a failure too.
    const std::string error =
        plat::files::Exists(folder) ? plat::files::RemoveRecursive(folder) : "The avatar cache folder does not exist.";
    const LangStrings& s = LangStrings::Get();
    if (error.empty()) UIStuff::ShowNotification(s.notifAvatarCacheRemovalSuccess);
    else UIStuff::ShowError(s.notifAvatarCacheRemovalFailTitle, s.notifAvatarCacheRemovalFailText + error);
    // Reached after success and failure alike, so the loading panel opened above does not stay.
    UIStuff::HideLoading();
}

}  // namespace game
