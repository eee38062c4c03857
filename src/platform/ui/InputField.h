#pragma once
// An editable text field. Selecting it focuses it; typed text goes in at
// the caret, Backspace deletes before it, Enter ends the edit of a
// single-line field. Every edit and every SetText that changes the text
// fires onValueChanged; ending the edit fires onEndEdit. Its text component
// shows the text, masked for passwords; the placeholder shows while empty.
#include <array>
#include <string>
#include <string_view>
#include <utility>

#include "platform/core/SceneEvent.h"
#include "platform/ui/Selectable.h"
#include "platform/ui/Text.h"

namespace plat::ui {

enum class ContentType { Standard, Password, Integer, Decimal };
constexpr auto EnumEntries(ContentType*) {
    using enum ContentType;
    return std::array<std::pair<std::string_view, ContentType>, 4>{
        {{"Standard", Standard}, {"Password", Password}, {"Integer", Integer}, {"Decimal", Decimal}}};
}
enum class LineType { SingleLine, MultiLine };
constexpr auto EnumEntries(LineType*) {
    using enum LineType;
    return std::array<std::pair<std::string_view, LineType>, 2>{{{"SingleLine", SingleLine}, {"MultiLine", MultiLine}}};
}

class InputField : public Selectable {
public:
    Ref<Text> textComponent;
    Ref<Text> placeholder;
    LineType lineType = LineType::SingleLine;
    int characterLimit = 0;  // in code points; 0: none
    UiEvent<std::string> onValueChanged;
    UiEvent<std::string> onEndEdit;
    UiEvent<std::string> onSelect;
    UiEvent<std::string> onDeselect;

    const std::string& GetText() const { return text; }
    // As code sets it: the caret goes to the end.
    void SetText(std::string value);
    void SetTextWithoutNotify(std::string value);
    ContentType GetContentType() const { return contentType; }
    void SetContentType(ContentType type);  // the shown text follows at once
    std::string DisplayText() const;

    bool IsFocused() const { return focused; }
    int CaretPosition() const { return caret; }
    // Selects and focuses the field (again, after an edit ended).
    void Activate();
    void Deactivate();

    // Editing, from the event system while focused.
    void InsertText(std::string_view utf8);
    void Backspace();
    void Submit();

    uint32_t HandledEvents() const override { return Selectable::HandledEvents() | PointerEventKind::Click; }
    void OnPointerDown(const PointerEventData& e) override;
    void OnSelect() override;
    void OnDeselect() override;
    void OnEnable() override;

    static void Describe(auto& t) {
        DescribeSelectable<InputField>(t);
        t.Field("text", &InputField::text);
        t.Field("textComponent", &InputField::textComponent);
        t.Field("placeholder", &InputField::placeholder);
        t.Field("contentType", &InputField::contentType);
        t.Field("lineType", &InputField::lineType);
        t.Field("characterLimit", &InputField::characterLimit);
        t.Field("onValueChanged", &InputField::onValueChanged);
        t.Field("onEndEdit", &InputField::onEndEdit);
        t.Field("onSelect", &InputField::onSelect);
        t.Field("onDeselect", &InputField::onDeselect);
        t.Method("SetText", &InputField::SetText);
        t.Method("Activate", &InputField::Activate);
    }

private:
    bool Accepts(const std::u32string& current, size_t at, char32_t cp) const;
    void EndEdit();
    void UpdateDisplay();

    std::string text;
    ContentType contentType = ContentType::Standard;
    bool focused = false;
    int caret = 0;
};

}  // namespace plat::ui
