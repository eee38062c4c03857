#pragma once
// The two-language switch button: the first available locale, or the
// second when the first is the one selected.
#include "platform/core/Component.h"

namespace game {

class Localization : public plat::Component {
public:
    void ChangeLanguage();

    static void Describe(auto& t) { t.Method("ChangeLanguage", &Localization::ChangeLanguage); }
};

}  // namespace game
