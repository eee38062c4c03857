#pragma once
// A trigger volume that shows a localised toast to the local player who
// walks into it.
#include "platform/core/Component.h"
#include "platform/ui/Localization.h"

namespace game {

class NotificationOnTrigger : public plat::Component {
public:
    // Scene value.
    plat::ui::LocalizedString notification;

    void OnTriggerEnter(plat::Collider& other) override;

    static void Describe(auto& t) { t.Field("notification", &NotificationOnTrigger::notification); }
};

}  // namespace game
