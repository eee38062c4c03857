#include "platform/ui/EventSystem.h"

#include "platform/core/World.h"
#include "platform/ui/UiSystem.h"

namespace plat::ui {

void EventSystem::OnEnable() { GetWorld().State<UiSystem>(); }

}  // namespace plat::ui
