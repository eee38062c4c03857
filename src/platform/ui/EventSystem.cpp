/*
 * Requests the UiSystem state on enable and ignores the returned value.
 */
#include "platform/ui/EventSystem.h"

#include "platform/core/GameObject.h"
#include "platform/ui/UiSystem.h"

namespace plat::ui {

void EventSystem::OnEnable() { State<UiSystem>(); }

}  // namespace plat::ui
