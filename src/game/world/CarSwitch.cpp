/*
 * Gives the controls to one car of a list and takes them from the others, then points the camera
 * at the chosen one.
 */
#include "game/world/CarSwitch.h"

#include "game/world/BuggyControl.h"
#include "game/world/VehicleCamera.h"
#include "platform/core/GameObject.h"

namespace game {

void CarSwitch::CurrentCarActive(int current) {
    for (size_t i = 0; i < Cars.size(); ++i) {
        plat::Transform* car = Cars[i].Get();
        BuggyControl* model = car ? car->gameObject->GetComponent<BuggyControl>() : nullptr;
        if (!model) continue;
        // An index that matches no car, such as -1, turns every model off and leaves the camera as
        // it was.
        const bool chosen = static_cast<int>(i) == current;
        model->activeControl = chosen;
        if (!chosen) continue;
        if (plat::Transform* cam = MyCamera.Get())
            if (auto* view = cam->gameObject->GetComponent<VehicleCamera>()) {
                view->target.Reset(car);
                view->Switch = 0;
                view->cameraSwitchView = model->carSetting.cameraSwitchView;
            }
    }
}

}  // namespace game
