#pragma once
// The chat input: opening and closing the main chat (cursor and camera
// lock), and sending the field's text to the channel its tab set.
#include <string>

#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/ui/InputField.h"

namespace game {

class ChatConnectionBehavior;

class ChatInputFieldBehavior : public plat::Component {
public:
    // ---- scene values ----
    plat::Ref<plat::GameObject> globalChatButton;  // "Buttons" in the main chat
    plat::Ref<ChatConnectionBehavior> Connection;  // unset: the first among the parents

    // ---- run time ----
    plat::Ref<plat::ui::InputField> inputField;
    std::string ChannelName;

    void OnCreate() override;
    void OnStart() override;
    // After every update of the frame, so that the input manager has read
    // this frame's keys whichever of the two started first (a chat panel kept
    // from the menu starts before the level's input manager).
    void OnLateUpdate() override;

    void Submit();
    void FocusLost();
    void FocusBegin();
    void SetAutoSubmit(bool enabled);

    bool IsMainChat() const;
    // Text the chat refuses to send.
    static bool HasIllegalCharacter(const std::string& text);

    static void Describe(auto& t) {
        using I = ChatInputFieldBehavior;
        t.Field("globalChatButton", &I::globalChatButton).Field("Connection", &I::Connection);
        t.Method("Submit", &I::Submit).Method("FocusLost", &I::FocusLost).Method("FocusBegin", &I::FocusBegin);
        t.Method("SetAutoSubmit", &I::SetAutoSubmit);
    }

private:
    void ToggleWithChatKey();
    // After the chat closed: camera free again and the cursor locked.
    void GiveControlBack(bool mainChatOnly);
    void HideFieldParent();
    ChatConnectionBehavior* FindConnection();
};

}  // namespace game
