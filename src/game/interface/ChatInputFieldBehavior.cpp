/*
 * Runs a chat input: opens and closes the main chat, and sends the field's text to the connection
 * under ChannelName. OnLateUpdate first lets the chat key toggle the main chat; then, while
 * chatOpen or usingTerminal is set, releasing Return leads to Submit, and Cancel or pause leads
 * the main chat to FocusLost. Submit and FocusLost both clear the shared chatOpen flag and hand
 * cursor and camera back through GiveControlBack.
 */
#include "game/interface/ChatInputFieldBehavior.h"

#include "game/core/CommonVars.h"
#include "game/core/InputManager.h"
#include "game/core/LangStrings.h"
#include "game/core/Player.h"
#include "game/core/UIStuff.h"
#include "game/interface/ChatConnectionBehavior.h"
#include "platform/core/Input.h"
#include "platform/core/Log.h"
#include "platform/core/SceneGraph.h"
#include "platform/core/Transform.h"
#include "platform/core/World.h"
#include "platform/ui/Button.h"
#include "platform/ui/UiSystem.h"

namespace game {

namespace {

// The null check here is what lets ToggleWithChatKey use the local player unchecked.
bool RoundRunning() {
    Player* me = Player::Local();
    return me && me->gameStarted.Get() && !CommonVars::Get().died;
}

bool OnScreenInput() { return InputManager::OnScreen(); }

}  // namespace

// One such character anywhere is enough: "I <3 it" is refused. Empty text passes.
bool ChatInputFieldBehavior::HasIllegalCharacter(const std::string& text) {
    return text.find_first_of("<>\\") != std::string::npos;
}

void ChatInputFieldBehavior::OnCreate() {
    inputField.Reset(gameObject->GetComponentInChildren<plat::ui::InputField>(true));
}

void ChatInputFieldBehavior::OnStart() {
    if (ActiveScene().name != "Menu") SetActive(UIStuff::Get().cursorAlert, false);
    if (!State<plat::ui::UiSystem>().EventSystemPresent())
        GetLog().Warn("Quillon: ChatInputFieldBehavior - the scene has no event system");
}

// The main chat is recognised by the name of the referenced object, so renaming that scene object
// turns off the chat key and the hiding of the field. An unset reference counts as not main, which
// is why Submit may dereference globalChatButton after this test.
bool ChatInputFieldBehavior::IsMainChat() const {
    const plat::GameObject* buttons = globalChatButton.Get();
    return buttons && buttons->Name() == "Buttons";
}

// A reference set in the scene wins; otherwise the first find is kept, and a failed search is
// repeated on the next call.
ChatConnectionBehavior* ChatInputFieldBehavior::FindConnection() {
    if (!Connection) Connection.Reset(gameObject->GetComponentInParent<ChatConnectionBehavior>(true));
    return Connection.Get();
}

void ChatInputFieldBehavior::HideFieldParent() {
    plat::ui::InputField* field = inputField.Get();
    plat::Transform* parent = field ? field->GetTransform().Parent() : nullptr;
    if (parent) parent->gameObject->SetActive(false);
}

// Submit passes true, so sending from a terminal leaves cursor and camera as they are; FocusLost
// passes false and frees them for either kind. Without a living local player nothing is touched,
// which keeps the cursor usable in the menu.
void ChatInputFieldBehavior::GiveControlBack(bool mainChatOnly) {
    Player* me = Player::Local();
    if (!me || CommonVars::Get().died) return;
    CommonVars::Get().chatOpen = false;
    if ((mainChatOnly && !IsMainChat()) || OnScreenInput()) return;
    me->SetCameraRotationLockState(false);
    SetCursorFree(GetWorld(), false);
    SetActive(UIStuff::Get().cursorAlert, false);
}

// The cursor lock, not chatOpen, picks the direction: a locked cursor means the chat is to open.
// With on-screen input the cursor and its alert are left alone both ways.
void ChatInputFieldBehavior::ToggleWithChatKey() {
    CommonVars& vars = CommonVars::Get();
    Player* me = Player::Local();
    const bool onScreen = OnScreenInput();
    if (DeviceInput().LockState() == plat::CursorLockMode::Locked) {
        vars.chatOpen = true;
        if (onScreen) return;
        me->SetCameraRotationLockState(true);
        SetCursorFree(GetWorld(), true);
        SetActive(UIStuff::Get().cursorAlert, true);
    } else {
        vars.chatOpen = false;
        me->SetCameraRotationLockState(false);
        if (onScreen) return;
        SetCursorFree(GetWorld(), false);
        SetActive(UIStuff::Get().cursorAlert, false);
    }
}

void ChatInputFieldBehavior::OnLateUpdate() {
    CommonVars& vars = CommonVars::Get();
    InputManager* input = vars.inputManager.Get();
    plat::ui::InputField* field = inputField.Get();
    // A focused field blocks the toggle, so typing the chat key's letter in a message does not
    // close the chat.
    if (IsMainChat() && input && input->chat && RoundRunning() && !(field && field->IsFocused())) ToggleWithChatKey();
    if (!vars.chatOpen && !vars.usingTerminal) return;
    const plat::Input& in = DeviceInput();
    if (in.GetKeyUp(plat::KeyCode::Return) || in.GetKeyUp(plat::KeyCode::KeypadEnter)) Submit();
    if (IsMainChat() && (in.GetButtonDown("Cancel") || (input && input->pause))) FocusLost();
}

void ChatInputFieldBehavior::Submit() {
    CommonVars::Get().chatOpen = false;
    plat::ui::InputField* field = inputField.Get();
    if (IsMainChat()) {
        SetActive(globalChatButton, true);
        HideFieldParent();
        plat::Transform* first = globalChatButton->transform.GetChild(0);
        if (auto* button = first ? first->gameObject->GetComponent<plat::ui::Button>() : nullptr) button->Select();
    }
    // Comes before the text is checked, so the player regains control even when the message is
    // refused.
    GiveControlBack(true);
    if (!field) return;
    const std::string text = field->GetText();
    if (HasIllegalCharacter(text)) {
        UIStuff::ShowNotification(LangStrings::Get().errorIllegalCharacterInMessage);
        return;  // the text stays for the player to mend
    }
    if (ChatConnectionBehavior* connection = FindConnection()) connection->Send(text, ChannelName);
    else GetLog().Error("Quillon: ChatInputFieldBehavior - the chat connection is missing");
    field->SetText("");
}

void ChatInputFieldBehavior::FocusLost() {
    CommonVars::Get().chatOpen = false;
    if (IsMainChat()) {
        SetActive(globalChatButton, true);
        HideFieldParent();
    }
    GiveControlBack(false);
}

void ChatInputFieldBehavior::FocusBegin() {
    if (IsMainChat()) CommonVars::Get().chatOpen = true;
}

void ChatInputFieldBehavior::SetAutoSubmit(bool enabled) {
    if (!enabled) return;
    if (auto* field = inputField.Get()) {
        field->Activate();
        field->Select();
    }
}

}  // namespace game
