#pragma once
// Pastes the clipboard into the input field on the same object.
#include "platform/core/Component.h"
#include "platform/ui/InputField.h"

namespace game {

class PasteIntoMe : public plat::Component {
public:
    plat::Ref<plat::ui::InputField> myInputField;

    void Paste();
    void OnCreate() override {
        if (!myInputField) myInputField.Reset(GetComponent<plat::ui::InputField>());
    }

    static void Describe(auto& t) {
        t.Field("myInputField", &PasteIntoMe::myInputField);
        t.Method("Paste", &PasteIntoMe::Paste);
    }
};

}  // namespace game
