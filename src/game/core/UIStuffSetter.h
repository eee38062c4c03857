#pragma once
// One per scene: publishes the scene's interface objects into UIStuff when
// enabled, keeps LangStrings in step with the string table, runs the scene's
// exposure fade and offers the methods the scene's buttons are bound to.
#include <string>
#include <vector>

#include "game/core/UIStuff.h"
#include "platform/core/Component.h"
#include "platform/core/Event.h"
#include "platform/core/SceneEvent.h"
#include "platform/render/Volume.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Localization.h"
#include "platform/ui/Sprite.h"

namespace game {

struct CarCompanies {
    std::string carCompany;
    plat::AssetRef<plat::ui::Sprite> companyLogo;
    static void Describe(auto& s) {
        s.Field("carCompany", &CarCompanies::carCompany);
        s.Field("companyLogo", &CarCompanies::companyLogo);
    }
};

class UIStuffSetter : public plat::Component {
public:
    // What this scene publishes: one field for each of the registry's slots.
#define VAYLE_UI_SLOT(Type, name, ...) Type name;
    VAYLE_UI_STUFF_SLOTS(VAYLE_UI_SLOT, VAYLE_UI_SLOT, VAYLE_UI_SLOT)
#undef VAYLE_UI_SLOT

    // Scene values of its own.
    plat::Ref<plat::ui::InputField> dropAmount;
    plat::Ref<plat::GameObject> carKey, carKeyLock;
    plat::Ref<plat::ui::Image> carLogo;
    std::vector<CarCompanies> cars;
    plat::Ref<plat::Animator> menuCanvasAnimator;
    plat::SceneEvent onCustomizationPanelShown;

    // Run time.
    plat::ColorAdjustments* fadeImageEffect = nullptr;
    bool fadeIn = false;
    bool fadeOut = false;
    float t = 0;
    float maximumDropAmount = 0;
    float exposureDefault = 1;

    void OnEnable() override;
    void OnDisable() override;
    void OnUpdate() override;

    void LanguageUpdated(const plat::ui::StringTable& table);

    // Bound to scene buttons and events.
    void InitializationRepeat();
    void RageQuit();
    void YesAction();
    void LockCursorIfItWasLocked();
    void FadeIn() { fadeIn = true; }
    void FadeOut() { fadeOut = true; }
    void ShowTheStartMenuOrLoadTheStartupCutscene();
    void ShowCustomizationIfUserHasDoneTheStartupProcess();
    void ShowItemInfo(std::string itemName);
    void UseItem();
    void DropItem();
    void DropAmountChanged();
    void AddDropAmount();
    void ReduceDropAmount();

    static void Describe(auto& t);

private:
    void Publish();
    plat::Routine LoadTheStartupCutscene();
    static float ExposureFor(std::string_view sceneName);
    std::optional<double> DropAmountValue() const;
    void SetDropAmount(double value);

    plat::Subscription languageToken;
    plat::ColorAdjustments* lastEffect = nullptr;
};

}  // namespace game

#include "game/core/UIStuffSetter.inl"
