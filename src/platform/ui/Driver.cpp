/*
 * Operates and reads the UI by path instead of from real input. Calls look their object up afresh,
 * then either send synthetic pointers and keys through UiSystem or act on the component directly.
 * Calls that press a pointer rebuild the layout first, so the screen positions they aim at are
 * current. Presses that outlast one call are remembered in held, where a later drag or release
 * finds the same pointer id. A lookup that finds nothing yields false or an empty value.
 */
#include "platform/ui/Driver.h"

#include "platform/core/World.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Dropdown.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Joystick.h"
#include "platform/ui/RawImage.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Scrollbar.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"
#include "platform/ui/TouchPad.h"
#include "platform/ui/UiSystem.h"

namespace plat::ui {

namespace {

// Accepts null so that the result of Find can be passed straight in.
template <class T>
T* Get(GameObject* obj) {
    return obj ? obj->GetComponent<T>() : nullptr;
}

ui::Text* TextOf(GameObject* obj) {
    if (!obj) return nullptr;
    if (auto* t = obj->GetComponent<ui::Text>()) return t;
    return obj->GetComponentInChildren<ui::Text>(true);
}

Vector2 LocalToScreen(const RectTransform& rt, Vector2 local) {
    Vector3 p = rt.CanvasMatrix().MultiplyPoint3x4({local.x, local.y, 0});
    return {p.x, p.y};
}

}  // namespace

Driver::Driver(World& w) : world(w) { w.State<UiSystem>(); }

UiSystem& Driver::Ui() const { return world.State<UiSystem>(); }

GameObject* Driver::Find(std::string_view path) const {
    if (!path.empty() && path.front() == '/') path.remove_prefix(1);
    // "Canvas/Panel/Title" splits into the root name "Canvas" and the rest "Panel/Title".
    size_t slash = path.find('/');
    std::string_view rootName = path.substr(0, slash);
    std::string_view rest = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    GameObject* found = nullptr;
    world.ForEachObject(
        [&](GameObject& o) {
            if (slash == std::string_view::npos) {
                // Without a slash the name matches at any depth, not just among roots.
                if (o.Name() == rootName) found = &o;
            } else if (!o.transform.Parent() && o.Name() == rootName) {
                // Roots may share a name, so the walk goes on until one of them contains the rest
                // of the path.
                if (Transform* t = o.transform.Find(rest)) found = t->gameObject;
            }
            // Returning false ends the walk at the first match.
            return found == nullptr;
        },
        true);
    return found;
}

void Driver::SetScreenSize(int width, int height) {
    world.App().screenWidth = width;
    world.App().screenHeight = height;
    // Lays out again at once, so positions read after this call fit the new size.
    Ui().RebuildLayout();
}

int Driver::PointerFor(const std::string& key, bool& isNew) {
    auto it = held.find(key);
    // An id is reused only while the UI still holds that pointer. An entry left over from a press
    // that has ended counts as new.
    isNew = it == held.end() || !Ui().PointerHeld(it->second);
    // A plain insert would keep the old id when a stale entry exists.
    if (isNew) it = held.insert_or_assign(key, nextPointerId++).first;
    return it->second;
}

bool Driver::Click(std::string_view path) {
    GameObject* obj = Find(path);
    auto* rt = Get<RectTransform>(obj);
    if (!rt || !obj->ActiveInHierarchy()) return false;
    Ui().RebuildLayout();
    // Resolved before the press, because click handlers can change the tree.
    PointerHandler* expected = FindHandler(obj, PointerEventKind::Click);
    Vector2 at = rt->ScreenCenter();
    uint64_t before = Ui().ClickCount();
    // A fresh id keeps this click apart from pointers that are still held down.
    int id = nextPointerId++;
    Ui().PointerDown(id, at);
    Ui().PointerUp(id, at);
    // The count proves that a click happened during this call; LastClicked alone could still name
    // an earlier one.
    return expected && Ui().ClickCount() > before && Ui().LastClicked() == expected;
}

bool Driver::InvokeClick(std::string_view path) {
    auto* button = Get<Button>(Find(path));
    // Press makes the same check but returns nothing, so it is repeated here for the result. No
    // raycast is involved, so a panel in front does not matter.
    if (!button || !button->IsInteractable()) return false;
    button->Press();
    return true;
}

bool Driver::Type(std::string_view path, std::string_view text) {
    GameObject* obj = Find(path);
    auto* field = Get<InputField>(obj);
    if (!field) return false;
    field->Activate();
    // TypeText takes no target, so without focus the characters could end up in another field.
    if (!field->IsFocused()) return false;
    Ui().TypeText(text);
    return true;
}

bool Driver::PressEnter(std::string_view path) {
    auto* field = Get<InputField>(Find(path));
    if (!field) return false;
    field->Activate();
    if (!field->IsFocused()) return false;
    Ui().KeyDown(KeyCode::Return);
    return true;
}

bool Driver::SetText(std::string_view path, std::string text) {
    GameObject* obj = Find(path);
    if (auto* field = Get<InputField>(obj)) field->SetText(std::move(text));
    else if (auto* t = Get<ui::Text>(obj)) t->text = std::move(text);
    else return false;
    return true;
}

bool Driver::Set(std::string_view path, bool on) {
    auto* toggle = Get<Toggle>(Find(path));
    if (!toggle) return false;
    toggle->Set(on);
    return true;
}

bool Driver::Set(std::string_view path, int value) {
    GameObject* obj = Find(path);
    if (auto* dropdown = Get<Dropdown>(obj)) dropdown->Set(value);
    else return Set(path, static_cast<double>(value));
    return true;
}

bool Driver::Set(std::string_view path, double value) {
    GameObject* obj = Find(path);
    if (auto* slider = Get<Slider>(obj)) slider->Set(static_cast<float>(value));
    else if (auto* bar = Get<Scrollbar>(obj)) bar->Set(static_cast<float>(value));
    else if (auto* dropdown = Get<Dropdown>(obj)) dropdown->Set(static_cast<int>(std::lround(value)));
    else return false;
    return true;
}

bool Driver::DragJoystick(std::string_view path, float horizontal, float vertical) {
    GameObject* obj = Find(path);
    auto* stick = Get<Joystick>(obj);
    auto* rt = Get<RectTransform>(obj);
    if (!stick || !rt) return false;
    Ui().RebuildLayout();
    Vector2 centre = rt->GetRect().Center();
    bool isNew = false;
    int id = PointerFor(std::string(path), isNew);
    if (isNew) Ui().PointerDown(id, LocalToScreen(*rt, centre));
    // The offset is taken from the centre and not from the last position, so repeating a call
    // holds the stick still. With scale 50, horizontal 1 lands 50 local units to the right.
    Ui().PointerMove(id, LocalToScreen(*rt, centre + Vector2{horizontal, vertical} * stick->scale));
    // False when the stick did not take the press, for instance because something else received
    // it.
    return stick->Held();
}

bool Driver::TouchPad(std::string_view padName, float dx, float dy) {
    // Needs the ui:: prefix because inside Driver the plain name TouchPad means this method.
    ui::TouchPad* pad = ui::TouchPad::Find(world, padName);
    auto* rt = pad ? pad->GetComponent<RectTransform>() : nullptr;
    if (!rt) return false;
    Ui().RebuildLayout();
    bool isNew = false;
    // The prefix keeps pad names from colliding with element paths, which share the held map.
    int id = PointerFor("pad:" + std::string(padName), isNew);
    if (isNew) {
        positions[id] = rt->ScreenCenter();
        Ui().PointerDown(id, positions[id]);
    }
    // Movement adds up across calls, unlike DragJoystick: two calls with dx 10 end 20 to the right
    // of the centre.
    positions[id] += Vector2{dx, dy};
    Ui().PointerMove(id, positions[id]);
    return pad->Held();
}

void Driver::ReleaseTouchPad(std::string_view padName) {
    if (auto it = held.find("pad:" + std::string(padName)); it != held.end()) {
        Ui().PointerUp(it->second, positions[it->second]);
        // Must come before held.erase, which invalidates the iterator that supplies the id.
        positions.erase(it->second);
        held.erase(it);
    }
}

bool Driver::PointerDown(std::string_view path) {
    auto* rt = Get<RectTransform>(Find(path));
    if (!rt) return false;
    Ui().RebuildLayout();
    bool isNew = false;
    int id = PointerFor(std::string(path), isNew);
    // The element is already pressed, so no second down is sent.
    if (!isNew) return false;
    Ui().PointerDown(id, rt->ScreenCenter());
    return Ui().PointerHeld(id);
}

bool Driver::PointerUp(std::string_view path) {
    auto it = held.find(path);
    if (it == held.end()) return false;
    int id = it->second;
    // Forgotten whether or not the release below goes through, so the next PointerDown on this
    // path gets a new id.
    held.erase(it);
    auto* rt = Get<RectTransform>(Find(path));
    if (!Ui().PointerHeld(id) || !rt) return false;
    Ui().PointerUp(id, rt->ScreenCenter());
    return true;
}

void Driver::KeyEvent(KeyCode key) { Ui().KeyDown(key); }

std::string Driver::Text(std::string_view path) const {
    GameObject* obj = Find(path);
    if (auto* field = Get<InputField>(obj)) return field->GetText();
    auto* t = TextOf(obj);
    return t ? t->text : std::string();
}

std::string Driver::PlainText(std::string_view path) const {
    GameObject* obj = Find(path);
    if (auto* field = Get<InputField>(obj)) return field->GetText();
    auto* t = TextOf(obj);
    return t ? t->PlainText() : std::string();
}

bool Driver::Visible(std::string_view path) const {
    GameObject* obj = Find(path);
    if (!obj || !obj->ActiveInHierarchy() || !CanvasOf(*obj) || GroupAlpha(*obj) <= 0) return false;
    // Starts at the object itself, so its own canvas counts as well as those above it.
    for (Transform* t = &obj->transform; t; t = t->Parent())
        if (auto* canvas = t->gameObject->GetComponent<Canvas>(); canvas && !canvas->Enabled()) return false;
    auto* graphic = obj->GetComponent<Graphic>();
    return !graphic || graphic->Enabled();
}

bool Driver::Interactable(std::string_view path) const {
    auto* handler = Get<PointerHandler>(Find(path));
    return handler && handler->IsInteractable();
}

float Driver::Fill(std::string_view path) const {
    auto* image = Get<Image>(Find(path));
    // A result of 0 can mean an empty fill or no image at all.
    return image ? image->FillAmount() : 0;
}

std::string Driver::SpriteName(std::string_view path) const {
    GameObject* obj = Find(path);
    // An Image takes precedence over a RawImage on the same object.
    if (auto* image = Get<Image>(obj)) return image->SpriteName();
    if (auto* raw = Get<RawImage>(obj); raw && raw->texture) return raw->texture->name;
    return {};
}

plat::Color Driver::Color(std::string_view path) const {
    auto* graphic = Get<Graphic>(Find(path));
    // Inside Driver the plain name Color means this method, hence the plat:: prefix.
    return graphic ? graphic->color : plat::Color::Clear();
}

std::string Driver::FontName(std::string_view path) const {
    auto* t = TextOf(Find(path));
    return t ? t->FontName() : std::string();
}

}  // namespace plat::ui
