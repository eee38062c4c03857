#pragma once
// A button of the moderators' session list: its object's name is the session.
#include "platform/core/Component.h"

namespace game {

class JoinSessionOfMyName : public plat::Component {
public:
    void JoinSession();
    static void Describe(auto& t) { t.Method("JoinSession", &JoinSessionOfMyName::JoinSession); }
};

}  // namespace game
