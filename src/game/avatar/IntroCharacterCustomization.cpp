/*
 * Runs a new player's first customization, from choosing a body to joining public play. Choosing a
 * body starts a timed routine that swaps the scene's objects and frees the cursor. Each setter
 * paints one part on four preview bodies and stores the chosen name. Confirming joins the stored
 * names into one avatar string, puts it in slot 0 and uploads the slots. Only a successful upload
 * starts the last routine, which shows the room, waits and hands over to the network manager.
 */
#include "game/avatar/IntroCharacterCustomization.h"

#include <array>

#include "game/account/BackendRequest.h"
#include "game/avatar/AvatarString.h"
#include "game/avatar/ShopForms.h"
#include "game/core/AccountInfo.h"
#include "game/core/CommonVars.h"
#include "game/core/InputManager.h"
#include "game/core/LangStrings.h"
#include "game/core/NetManager.h"
#include "game/core/UIStuff.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Transform.h"

namespace game {

namespace {

// Both spellings of grey are listed, so either one passes IsColorName.
constexpr std::array<std::string_view, 10> kColorNames = {"green", "yellow", "red",  "cyan", "black",
                                                          "magenta", "blue", "grey", "gray", "white"};

void SetAll(const std::vector<plat::Ref<plat::GameObject>>& objects, bool on) {
    for (const auto& object : objects) SetActive(object, on);
}

// The slots of the first upload: the account's slots with the avatar string in slot 0.
std::vector<std::string> SlotsWith(std::string avatar) {
    // Works on a copy, so the account itself is unchanged until the caller assigns the result
    // back.
    std::vector<std::string> slots = AccountInfo::Get().equipped_skins;
    // A new account may hold no slots at all; one is added so that the write to slot 0 stays in
    // range.
    if (slots.empty()) slots.emplace_back();
    slots[0] = std::move(avatar);
    return slots;
}

}  // namespace

// The match is exact and case-sensitive: "blue" passes, "Blue" does not.
bool IntroCharacterCustomization::IsColorName(std::string_view name) {
    for (std::string_view known : kColorNames)
        if (known == name) return true;
    return false;
}

void IntroCharacterCustomization::OnStart() { SetCursorFree(GetWorld(), false); }

// The body is stored at once, because ChosenAvatarString reads it on confirm; the scene change
// follows in the routine.
void IntroCharacterCustomization::ChooseGender(bool female) {
    isFemale = female;
    StartRoutine(BringCharacterCustomizationAfterSevenSeconds());
}

void IntroCharacterCustomization::ShowCursor() { SetCursorFree(GetWorld(), true); }

// Colours one material of each given renderer. An unknown colour name paints nothing, and a part
// that is unset or has too few materials is skipped while the others are still painted. For slot
// 1, a renderer with a single material fails 1 < 1 and keeps its look.
void IntroCharacterCustomization::Paint(const Preview& parts, std::string_view colorName, size_t slot) {
    if (!IsColorName(colorName)) return;
    const plat::Color colour = ColorFromName(colorName);
    for (const RendererRef& part : parts) {
        plat::Renderer* renderer = part.Get();
        if (!renderer) continue;
        const auto& materials = renderer->Materials();
        if (slot < materials.size() && materials[slot]) materials[slot]->SetColor("_BaseColor", colour);
    }
}

// Painting comes before the move because Paint only views the name. The name is stored even when
// Paint rejects it, so the avatar string carries whatever was passed in.
void IntroCharacterCustomization::SetVisorColor(std::string name) {
    Paint(Four(visorElevator, visorElevatorF, visorRoom, visorRoomF), name, 1);
    visorColor = std::move(name);
}

// One choice covers two sets of renderers, suit and suit head, and fills a single field of the
// avatar string.
void IntroCharacterCustomization::SetSuitColor(std::string name) {
    Paint(Four(suitElevator, suitElevatorF, suitRoom, suitRoomF), name);
    Paint(Four(suitheadElevator, suitheadElevatorF, suitheadRoom, suitheadRoomF), name);
    suitColor = std::move(name);
}

void IntroCharacterCustomization::SetGlovesColor(std::string name) {
    Paint(Four(glovesElevator, glovesElevatorF, glovesRoom, glovesRoomF), name);
    glovesColor = std::move(name);
}

void IntroCharacterCustomization::SetBeltColor(std::string name) {
    Paint(Four(beltElevator, beltElevatorF, beltRoom, beltRoomF), name);
    beltColor = std::move(name);
}

void IntroCharacterCustomization::SetShoesColor(std::string name) {
    Paint(Four(shoesElevator, shoesElevatorF, shoesRoom, shoesRoomF), name);
    shoesColor = std::move(name);
}

// The table holds the addresses of the material members, so only the match is copied out. The
// result is null for an unknown name and also for a known logo whose material is not set in the
// scene.
std::shared_ptr<plat::Material> IntroCharacterCustomization::LogoMaterial(std::string_view name) const {
    const std::pair<std::string_view, const std::shared_ptr<plat::Material>*> logos[] = {
        {"None", &none},       {"Brasquell", &brasquell},         {"Vusk", &vusk},
        {"OstrialTheVayle", &ostrialTheVayle}, {"Ostrial", &ostrial}, {"CorvandMotors", &corvandMotors},
        {"Teskaloom", &teskaloom}, {"Tolvane", &tolvane}};
    for (const auto& [key, material] : logos)
        if (key == name) return *material;
    return nullptr;
}

// With no material found the previews keep their present logo, but the name is still stored and
// uploaded.
void IntroCharacterCustomization::SetLogo(std::string name) {
    if (const auto material = LogoMaterial(name))
        for (const RendererRef& part : Four(logoElevator, logoElevatorF, logoRoom, logoRoomF))
            if (plat::Renderer* renderer = part.Get()) renderer->SetSharedMaterial(material);
    logo = std::move(name);
}

void IntroCharacterCustomization::ConfirmCustomization() {
    SetCursorFree(GetWorld(), false);
    StartRoutine(UploadCharacterInformationToTolvane());
}

// Builds seven comma-separated fields in a fixed order: body, visor, suit, gloves, belt, shoes,
// logo. Untouched defaults give "M,blue,yellow,black,black,black,Brasquell".
std::string IntroCharacterCustomization::ChosenAvatarString() const {
    return std::string(isFemale ? "F" : "M") + "," + visorColor + "," + suitColor + "," + glovesColor + "," +
           beltColor + "," + shoesColor + "," + logo;
}

// The waits add up to 4.3 + 2.5 + 1.0 = 7.8 s. The old objects go at 6.8 s and the controls appear
// at 7.8 s, when the cursor is freed to use them.
plat::Routine IntroCharacterCustomization::BringCharacterCustomizationAfterSevenSeconds() {
    SetCursorFree(GetWorld(), false);
    co_await plat::WaitSeconds{4.3f};
    if (auto* sound = GetComponent<plat::AudioSource>()) sound->Play();
    co_await plat::WaitSeconds{2.5f};
    SetAll(toDisableForCharacterCustomization, false);
    co_await plat::WaitSeconds{1.0f};
    SetAll(toEnableForCharacterCustomization, true);
    SetCursorFree(GetWorld(), true);
}

plat::Routine IntroCharacterCustomization::UploadCharacterInformationToTolvane() {
    // Slot 0 holds the new string on this client whatever the reply.
    AccountInfo& account = AccountInfo::Get();
    // One fixed list serves both the account and the form, so what is sent matches what this
    // client now holds.
    const std::vector<std::string> slots = SlotsWith(ChosenAvatarString());
    account.equipped_skins = slots;
    const std::string id = account.id;

    // Here the not-found reply is one of the replies that stop the sequence
    // with the localised unknown-error pair.
    BackendRequest request;
    request.endpoint = endpoints::BuyOrApplySkin;
    // Changes the request's own endpoint, after the assignment above, which would otherwise
    // overwrite it.
    request.endpoint.notFound = NotFoundPanel::None;
    request.silent = true;  // the scene plays on; no loading panel
    request.ownErrors = {kNotFoundReply, kNoUserReply};
    // The id and slots are captured by value, so a later change to the account does not alter what
    // this form sends.
    request.buildForm = [id, slots](plat::web::Form& form) {
        form.Add("id", id);
        form.Add("skin", "");
        form.Add("equipped_skins", EquippedSkinsField(slots));
        form.Add("price", "");
        form.Add("buy", "avatar");
        return true;
    };
    // The retries run 1 s apart without a word until the last one.
    BackendReply reply = co_await channel.Run(std::move(request));
    retries = channel.Retries();
    const LangStrings& s = LangStrings::Get();
    // Only Success carries the scene on; every other kind ends the routine here.
    switch (reply.kind) {
        case ReplyKind::OwnError:
            UIStuff::ShowError(s.errorUnknownTitle, s.errorUnknownMessage);
            if (reply.ownError == kNoUserReply) GetLog().Error("Username doesn't exist? wtf");
            else LogUnexpectedReply(reply.text);
            break;
        case ReplyKind::Success:
            GetLog().Info("First-time sync successful!");
            StartRoutine(ShowExperimentRoomAfterASecond());
            break;
        case ReplyKind::LoggedOut: LogUnexpectedReply(reply.text); break;
        default: break;  // unexpected, gave up: the channel has said so
    }
}

// The room replaces the elevator after 3.5 s and play starts 92 s later, 95.5 s after the routine
// began.
plat::Routine IntroCharacterCustomization::ShowExperimentRoomAfterASecond() {
    if (plat::Transform* first = gameObject->transform.GetChild(0))
        if (auto* sound = first->gameObject->GetComponent<plat::AudioSource>()) sound->Play();
    co_await plat::WaitSeconds{3.5f};
    SetActive(experimentRoom, true);
    SetActive(elevator, false);
    co_await plat::WaitSeconds{92.0f};
    InputManager* input = CommonVars::Get().inputManager.Get();
    // The cursor was captured on confirm; on-screen input needs it free again before play starts.
    if (input && input->onScreenInput) SetCursorFree(GetWorld(), true);
    NetManager* manager = nullptr;
    if (plat::GameObject* tagged = FindWithTag("NetManager")) manager = tagged->GetComponent<NetManager>();
    // Fallback for when no object has the tag, or the tagged one carries no NetManager.
    if (!manager) manager = FindObjectOfType<NetManager>(true);
    if (manager) manager->CheckUserInfoThenLoadLevel(-1, plat::net::StartArgs{}, true, false);
    else GetLog().Error("No NetManager to start public play with");
}

}  // namespace game
