#pragma once
// A label that names the keys pressed while the panel is open, joined by
// " - " after the first.
#include "platform/core/Component.h"
#include "platform/core/Event.h"
#include "platform/ui/Text.h"

namespace game {

class TellInput : public plat::Component {
public:
    plat::Ref<plat::ui::Text> what;
    bool notFirstTime = false;

    void OnEnable() override;
    void OnDisable() override { keyToken.Reset(); }

    static void Describe(auto& t) { t.Field("what", &TellInput::what); }

private:
    plat::Subscription keyToken;
};

}  // namespace game
