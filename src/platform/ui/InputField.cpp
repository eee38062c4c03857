/*
 * Keeps the text as UTF-8 and the caret as an index in code points, so an edit decodes, changes
 * one position and encodes again. OnSelect starts the focus and EndEdit clears it; typed text,
 * Backspace and Submit do nothing without it. The display is refreshed before onValueChanged
 * fires, so handlers find it up to date.
 */
#include "platform/ui/InputField.h"

#include <algorithm>

#include "platform/ui/Utf8.h"

namespace plat::ui {

void InputField::SetTextWithoutNotify(std::string value) {
    std::u32string cps = DecodeUtf8(value);
    // Cutting code points instead of bytes cannot split a UTF-8 sequence.
    if (characterLimit > 0 && cps.size() > static_cast<size_t>(characterLimit))
        cps.resize(static_cast<size_t>(characterLimit));
    text = EncodeUtf8(cps);
    caret = static_cast<int>(cps.size());
    UpdateDisplay();
}

void InputField::SetText(std::string value) {
    std::string before = text;
    SetTextWithoutNotify(std::move(value));
    // Compared after the cut: with a limit of 3 and "abc" in the field, setting "abcd" fires
    // nothing.
    if (text != before) onValueChanged.Invoke(text);
}

void InputField::SetContentType(ContentType type) {
    contentType = type;
    UpdateDisplay();
}

std::string InputField::DisplayText() const {
    if (contentType == ContentType::Password) return std::string(CodePointCount(text), '*');
    return text;
}

void InputField::UpdateDisplay() {
    if (auto* shown = textComponent.Get()) {
        shown->richText = false;  // typed text is never markup
        shown->text = DisplayText();
    }
    if (auto* hint = placeholder.Get()) hint->SetEnabled(text.empty());
}

void InputField::OnEnable() { UpdateDisplay(); }

void InputField::Activate() {
    if (!IsInteractable()) return;
    // An unselected field only asks for selection here, and OnSelect sets the focus. The lines
    // below serve a field that stayed selected after its edit ended.
    if (!IsSelected()) {
        Select();
        return;
    }
    focused = true;
    caret = static_cast<int>(CodePointCount(text));
}

void InputField::OnPointerDown(const PointerEventData& e) {
    Selectable::OnPointerDown(e);
    Activate();
}

void InputField::Deactivate() {
    if (focused) EndEdit();
}

void InputField::OnSelect() {
    focused = true;
    caret = static_cast<int>(CodePointCount(text));
    onSelect.Invoke(text);
}

void InputField::OnDeselect() {
    if (focused) EndEdit();
    onDeselect.Invoke(text);
}

void InputField::EndEdit() {
    // Cleared before the event, so a handler that calls Deactivate does not end the edit twice.
    focused = false;
    onEndEdit.Invoke(text);
}

bool InputField::Accepts(const std::u32string& current, size_t at, char32_t cp) const {
    if (cp == '\n') return lineType == LineType::MultiLine;
    if (cp < 0x20 || cp == 0x7F) return false;
    if (characterLimit > 0 && current.size() >= static_cast<size_t>(characterLimit)) return false;
    bool digit = cp >= '0' && cp <= '9';
    // A minus goes only at the very front and not before another: "-5" with the caret at 0 refuses
    // it.
    bool minus = cp == '-' && at == 0 && (current.empty() || current[0] != '-');
    switch (contentType) {
        case ContentType::Integer: return digit || minus;
        case ContentType::Decimal: return digit || minus || (cp == '.' && current.find(U'.') == std::u32string::npos);
        default: return true;
    }
}

void InputField::InsertText(std::string_view utf8) {
    if (!focused || !IsInteractable()) return;
    for (char32_t cp : DecodeUtf8(utf8)) {
        // Decoded anew for each code point, because the handler called below may have changed the
        // text or the caret.
        std::u32string cps = DecodeUtf8(text);
        auto at = static_cast<size_t>(std::clamp(caret, 0, static_cast<int>(cps.size())));
        if (!Accepts(cps, at, cp)) continue;
        cps.insert(at, 1, cp);
        text = EncodeUtf8(cps);
        caret = static_cast<int>(at) + 1;
        UpdateDisplay();
        onValueChanged.Invoke(text);
        if (!focused) return;  // a handler ended the edit
    }
}

void InputField::Backspace() {
    if (!focused || !IsInteractable()) return;
    std::u32string cps = DecodeUtf8(text);
    auto at = static_cast<size_t>(std::clamp(caret, 0, static_cast<int>(cps.size())));
    if (at == 0) return;
    cps.erase(at - 1, 1);
    text = EncodeUtf8(cps);
    caret = static_cast<int>(at) - 1;
    UpdateDisplay();
    onValueChanged.Invoke(text);
}

void InputField::Submit() {
    if (!focused) return;
    if (lineType == LineType::MultiLine) InsertText("\n");
    else EndEdit();
}

}  // namespace plat::ui
