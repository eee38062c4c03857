#pragma once
// A panel of saved phrases: one press sends a phrase through the main chat
// and locks the panel for ten seconds; each phrase can be edited and saved
// (preference "Quick Chat " and the slot number).
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Text.h"

namespace game {

class ChatInputFieldBehavior;

class QuickChat : public plat::Component {
public:
    // ---- scene values ----
    std::vector<plat::Ref<plat::ui::Text>> quickChatTexts;
    std::vector<plat::Ref<plat::ui::InputField>> quickChatFields;
    plat::Ref<plat::ui::InputField> chatField;
    plat::Ref<plat::GameObject> lockOverlay;
    plat::Ref<plat::ui::Text> cooldownText;

    // ---- run time ----
    float cooldownTimer = 0;

    static constexpr float kCooldownSeconds = 10.0f;
    static std::string PreferenceKey(int slot) { return "Quick Chat " + std::to_string(slot); }

    void OnStart() override;
    void OnUpdate() override;
    void SendQuickChat(int which);
    void SaveCustomQuickChat(int which);

    static void Describe(auto& t) {
        using Q = QuickChat;
        t.Field("quickChatTexts", &Q::quickChatTexts).Field("quickChatFields", &Q::quickChatFields);
        t.Field("chatField", &Q::chatField).Field("lockOverlay", &Q::lockOverlay);
        t.Field("cooldownText", &Q::cooldownText);
        t.Method("SendQuickChat", &Q::SendQuickChat).Method("SaveCustomQuickChat", &Q::SaveCustomQuickChat);
    }

private:
    // The chat input whose text field is `chatField` (the main chat's).
    ChatInputFieldBehavior* MainChatInput() const;
};

}  // namespace game
