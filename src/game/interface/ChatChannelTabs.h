#pragma once
// The chat panel's tab set: one tab per channel the connection raises. The
// tab of a channel already known is used again (a reconnect joins again),
// and for the connection's own channel the input gets its channel name and
// the log its Init.
#include <map>
#include <string>

#include "platform/core/Component.h"
#include "platform/core/Event.h"
#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"

namespace game {

class ChatConnectionBehavior;
class ChatInputFieldBehavior;
class ChatLogBehavior;

class ChatChannelTabs : public plat::Component {
public:
    // ---- scene values ----
    plat::Ref<ChatInputFieldBehavior> input;
    plat::Ref<ChatLogBehavior> log;
    plat::Ref<plat::GameObject> tabTemplate;  // inactive; its text shows the channel
    plat::Ref<plat::Transform> tabsContainer;

    // ---- run time ----
    std::map<std::string, plat::Ref<plat::GameObject>> tabs;

    void OnStart() override;
    void OnDestroy() override;
    void OnChannelJoined(const std::string& channel, bool isSilenced);

    static void Describe(auto& t) {
        using T = ChatChannelTabs;
        t.Field("input", &T::input).Field("log", &T::log);
        t.Field("tabTemplate", &T::tabTemplate).Field("tabsContainer", &T::tabsContainer);
    }

private:
    plat::Subscription joined;
};

}  // namespace game
