/*
 * Fills the labels with saved phrases at start and sends a label's text by putting it into the
 * main chat field and submitting that field's input. What is sent comes from the label; an edit
 * reaches it only through SaveCustomQuickChat. SendQuickChat sets cooldownTimer and refuses while
 * it is above 0; OnUpdate counts it down and then lifts the overlay.
 */
#include "game/interface/QuickChat.h"

#include <cstdio>

#include "game/interface/ChatInputFieldBehavior.h"
#include "platform/core/Prefs.h"
#include "platform/core/Time.h"
#include "platform/core/Transform.h"

namespace game {

void QuickChat::OnStart() {
    plat::Prefs& prefs = GetPrefs();
    for (size_t i = 0; i < quickChatTexts.size(); ++i) {
        const std::string key = PreferenceKey(static_cast<int>(i));
        if (auto* label = quickChatTexts[i].Get(); label && prefs.HasKey(key)) label->SetText(prefs.GetString(key));
    }
}

void QuickChat::OnUpdate() {
    if (cooldownTimer > 0) {
        cooldownTimer -= GetTime().DeltaTime();
        char buf[32];
        // The last step can take the timer below 0, so the shown value is held at 0.00.
        std::snprintf(buf, sizeof buf, "%.2f", static_cast<double>(cooldownTimer > 0 ? cooldownTimer : 0.0f));
        if (auto* text = cooldownText.Get()) text->SetText(std::string("Cooldown\n") + buf);
    } else if (auto* overlay = lockOverlay.Get(); overlay && overlay->ActiveSelf()) {
        // Runs on the frame after the timer has run out, since that last frame still took the
        // branch above.
        overlay->SetActive(false);
    }
}

ChatInputFieldBehavior* QuickChat::MainChatInput() const {
    for (auto* input : FindObjectsOfType<ChatInputFieldBehavior>())
        if (input->inputField.Get() == chatField.Get()) return input;
    return nullptr;
}

void QuickChat::SendQuickChat(int which) {
    if (cooldownTimer > 0) return;
    if (which < 0 || static_cast<size_t>(which) >= quickChatTexts.size()) return;
    plat::ui::Text* label = quickChatTexts[static_cast<size_t>(which)].Get();
    plat::ui::InputField* field = chatField.Get();
    if (!label || !field) return;
    field->SetText(label->text);
    if (auto* input = MainChatInput()) input->Submit();
    cooldownTimer = kCooldownSeconds;
    if (auto* overlay = lockOverlay.Get()) overlay->SetActive(true);
    if (plat::Transform* first = GetTransform().GetChild(0)) first->gameObject->SetActive(false);
}

void QuickChat::SaveCustomQuickChat(int which) {
    // The two lists are filled separately in the scene, so the slot has to exist in both.
    if (which < 0 || static_cast<size_t>(which) >= quickChatFields.size() ||
        static_cast<size_t>(which) >= quickChatTexts.size())
        return;
    plat::ui::InputField* field = quickChatFields[static_cast<size_t>(which)].Get();
    plat::ui::Text* label = quickChatTexts[static_cast<size_t>(which)].Get();
    // An empty edit leaves the label and the stored phrase as they were.
    if (!field || !label || field->GetText().empty()) return;
    label->SetText(field->GetText());
    GetPrefs().SetString(PreferenceKey(which), field->GetText());
}

}  // namespace game
