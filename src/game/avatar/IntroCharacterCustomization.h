#pragma once
// The first run: a new player, whose slot 0 holds no avatar string, comes
// here from the menu. They choose a body; the customization controls appear;
// they pick the visor, suit, gloves, belt and shoe colours and a logo on four
// preview bodies (male and female, in the elevator and in the room) and
// confirm. The choice is uploaded as the account's first avatar string, the
// scene plays out, and public play starts.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "game/account/BackendRequest.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/Routine.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"

namespace game {

class IntroCharacterCustomization : public plat::Component {
public:
    using RendererRef = plat::Ref<plat::Renderer>;
    using Preview = std::vector<RendererRef>;  // one part on the four preview bodies

    // Scene values.
    std::vector<plat::Ref<plat::GameObject>> toEnableForCharacterCustomization, toDisableForCharacterCustomization;
    RendererRef visorElevator, visorElevatorF, visorRoom, visorRoomF;  // colour on material 1
    RendererRef suitElevator, suitElevatorF, suitRoom, suitRoomF;
    RendererRef suitheadElevator, suitheadElevatorF, suitheadRoom, suitheadRoomF;
    RendererRef glovesElevator, glovesElevatorF, glovesRoom, glovesRoomF;
    RendererRef beltElevator, beltElevatorF, beltRoom, beltRoomF;
    RendererRef shoesElevator, shoesElevatorF, shoesRoom, shoesRoomF;
    RendererRef logoElevator, logoElevatorF, logoRoom, logoRoomF;  // the chest logos
    std::shared_ptr<plat::Material> none, brasquell, vusk, ostrialTheVayle, ostrial, corvandMotors, teskaloom,
        tolvane;
    plat::Ref<plat::GameObject> experimentRoom, elevator;

    // Run time.
    bool isFemale = false;
    std::string visorColor = "blue";
    std::string suitColor = "yellow";
    std::string glovesColor = "black", beltColor = "black", shoesColor = "black";
    std::string logo = "Brasquell";
    int32_t retries = 0;

    void OnStart() override;

    void ChooseGender(bool female);
    void ShowCursor();
    void SetVisorColor(std::string name);
    void SetSuitColor(std::string name);
    void SetGlovesColor(std::string name);
    void SetBeltColor(std::string name);
    void SetShoesColor(std::string name);
    void SetLogo(std::string name);
    void ConfirmCustomization();

    // The avatar string of the choice.
    std::string ChosenAvatarString() const;

    plat::Routine BringCharacterCustomizationAfterSevenSeconds();
    plat::Routine UploadCharacterInformationToTolvane();
    plat::Routine ShowExperimentRoomAfterASecond();

    // A colour name the setters paint with.
    static bool IsColorName(std::string_view name);

    static void Describe(auto& t) {
        using I = IntroCharacterCustomization;
        t.Field("toEnableForCharacterCustomization", &I::toEnableForCharacterCustomization);
        t.Field("toDisableForCharacterCustomization", &I::toDisableForCharacterCustomization);
        t.Field("visorElevator", &I::visorElevator).Field("visorElevatorF", &I::visorElevatorF);
        t.Field("visorRoom", &I::visorRoom).Field("visorRoomF", &I::visorRoomF);
        t.Field("suitElevator", &I::suitElevator).Field("suitElevatorF", &I::suitElevatorF);
        t.Field("suitRoom", &I::suitRoom).Field("suitRoomF", &I::suitRoomF);
        t.Field("suitheadElevator", &I::suitheadElevator).Field("suitheadElevatorF", &I::suitheadElevatorF);
        t.Field("suitheadRoom", &I::suitheadRoom).Field("suitheadRoomF", &I::suitheadRoomF);
        t.Field("glovesElevator", &I::glovesElevator).Field("glovesElevatorF", &I::glovesElevatorF);
        t.Field("glovesRoom", &I::glovesRoom).Field("glovesRoomF", &I::glovesRoomF);
        t.Field("beltElevator", &I::beltElevator).Field("beltElevatorF", &I::beltElevatorF);
        t.Field("beltRoom", &I::beltRoom).Field("beltRoomF", &I::beltRoomF);
        t.Field("shoesElevator", &I::shoesElevator).Field("shoesElevatorF", &I::shoesElevatorF);
        t.Field("shoesRoom", &I::shoesRoom).Field("shoesRoomF", &I::shoesRoomF);
        t.Field("logoElevator", &I::logoElevator).Field("logoElevatorF", &I::logoElevatorF);
        t.Field("logoRoom", &I::logoRoom).Field("logoRoomF", &I::logoRoomF);
        t.Field("none", &I::none).Field("brasquell", &I::brasquell).Field("vusk", &I::vusk);
        t.Field("ostrialTheVayle", &I::ostrialTheVayle).Field("ostrial", &I::ostrial);
        t.Field("corvandMotors", &I::corvandMotors).Field("teskaloom", &I::teskaloom).Field("tolvane", &I::tolvane);
        t.Field("experimentRoom", &I::experimentRoom).Field("elevator", &I::elevator);
        t.Method("ChooseGender", &I::ChooseGender).Method("ShowCursor", &I::ShowCursor);
        t.Method("SetVisorColor", &I::SetVisorColor).Method("SetSuitColor", &I::SetSuitColor);
        t.Method("SetGlovesColor", &I::SetGlovesColor).Method("SetBeltColor", &I::SetBeltColor);
        t.Method("SetShoesColor", &I::SetShoesColor).Method("SetLogo", &I::SetLogo);
        t.Method("ConfirmCustomization", &I::ConfirmCustomization);
    }

private:
    Preview Four(const RendererRef& a, const RendererRef& b, const RendererRef& c, const RendererRef& d) const {
        return {a, b, c, d};
    }
    void Paint(const Preview& parts, std::string_view colorName, size_t slot = 0);
    std::shared_ptr<plat::Material> LogoMaterial(std::string_view name) const;
    BackendChannel channel;
};

}  // namespace game
