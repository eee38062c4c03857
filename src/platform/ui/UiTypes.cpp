/*
 * Fills the caller's type registry with the UI components that can be looked up by name. The
 * template argument picks the class and the string is its name in scene data, so the two can
 * differ: renaming a class needs no change to the string, while changing a string affects data
 * that uses the old name.
 */
#include "platform/ui/UiTypes.h"

#include "platform/core/Reflection.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/CanvasScaler.h"
#include "platform/ui/ContentSizeFitter.h"
#include "platform/ui/Dropdown.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/HorizontalLayoutGroup.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Joystick.h"
#include "platform/ui/PointerTrigger.h"
#include "platform/ui/RawImage.h"
#include "platform/ui/RectMask.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Scrollbar.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"
#include "platform/ui/TouchPad.h"
#include "platform/ui/VerticalLayoutGroup.h"

namespace plat::ui {

// A new component needs its header included above and a line here. Selectable and PointerHandler,
// the bases of Toggle and TouchPad, have no entry of their own.
void RegisterUiTypes(TypeRegistry& types) {
    types.Register<RectTransform>("RectTransform");
    types.Register<Canvas>("Canvas");
    types.Register<CanvasScaler>("CanvasScaler");
    types.Register<CanvasGroup>("CanvasGroup");
    types.Register<RectMask>("RectMask");
    types.Register<Text>("Text");
    types.Register<Image>("Image");
    types.Register<RawImage>("RawImage");
    types.Register<Button>("Button");
    // Only the name is given here; the fields and methods are listed in the class's own Describe.
    types.Register<Toggle>("Toggle");
    types.Register<Slider>("Slider");
    types.Register<Scrollbar>("Scrollbar");
    types.Register<ScrollView>("ScrollView");
    types.Register<Dropdown>("Dropdown");
    types.Register<InputField>("InputField");
    types.Register<HorizontalLayoutGroup>("HorizontalLayoutGroup");
    types.Register<VerticalLayoutGroup>("VerticalLayoutGroup");
    types.Register<ContentSizeFitter>("ContentSizeFitter");
    types.Register<Joystick>("Joystick");
    types.Register<TouchPad>("TouchPad");
    types.Register<PointerTrigger>("PointerTrigger");
    types.Register<EventSystem>("EventSystem");
}

}  // namespace plat::ui
