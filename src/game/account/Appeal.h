#pragma once
// The ban appeal panel of the menu: an account banned for its user name
// ("Bad Username") chooses a new one. The panel checks the name, asks for
// confirmation, sends it, and once the backend accepts, announces the exit
// and quits the game after 5 s.
#include <optional>
#include <string>
#include <string_view>

#include "game/account/BackendRequest.h"
#include "platform/core/Component.h"
#include "platform/core/Routine.h"
#include "platform/ui/InputField.h"

namespace game {

class Appeal : public plat::Component {
public:
    plat::Ref<plat::ui::InputField> appeal;
    BackendChannel channel;  // currentWebRequest, currentForm, retries

    static constexpr const char* kStatus = "Sending Appeal...";

    // The notification of a refused new name, nothing when it may be sent.
    static std::optional<std::string> CheckNewName(std::string_view name);

    void DoAppeal();
    void StartIt();

    static void Describe(auto& t) {
        t.Field("appeal", &Appeal::appeal);
        t.Method("DoAppeal", &Appeal::DoAppeal).Method("StartIt", &Appeal::StartIt);
    }

private:
    plat::Routine StartAppeal(std::string newName);
};

}  // namespace game
