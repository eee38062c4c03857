/*
 * Listens to the chat connection above it and makes a tab the first time a channel is joined,
 * keeping it in a map by channel name. A join of the connection's own channel also points the
 * input field and the log at that channel.
 */
#include "game/interface/ChatChannelTabs.h"

#include "game/interface/ChatConnectionBehavior.h"
#include "game/interface/ChatInputFieldBehavior.h"
#include "game/interface/ChatLogBehavior.h"
#include "platform/core/SceneManager.h"
#include "platform/ui/RichText.h"
#include "platform/ui/Text.h"

namespace game {

void ChatChannelTabs::OnStart() {
    auto* connection = gameObject->GetComponentInParent<ChatConnectionBehavior>(true);
    if (!connection) return;
    joined = connection->ChannelJoined.Subscribe(
        [this](const plat::chat::ChannelInfo& info, bool, bool isSilenced) { OnChannelJoined(info.name, isSilenced); });
}

void ChatChannelTabs::OnDestroy() { joined.Reset(); }

void ChatChannelTabs::OnChannelJoined(const std::string& channel, bool isSilenced) {
    // The lookup adds an empty entry for an unknown channel. If no tab can be made the entry stays
    // empty, and the next join tries again.
    plat::Ref<plat::GameObject>& tab = tabs[channel];
    if (!tab && tabTemplate && tabsContainer) {
        tab.Reset(Scenes().Instantiate(*tabTemplate, tabsContainer.Get()));
        if (tab) {
            tab->SetName(channel);
            tab->SetActive(true);
            if (auto* label = tab->GetComponentInChildren<plat::ui::Text>(true))
                label->SetText(plat::ui::EscapeMarkup(channel));
        }
    }
    auto* connection = gameObject->GetComponentInParent<ChatConnectionBehavior>(true);
    // Any other channel gets its tab but leaves the input and the log as they are.
    if (!connection || channel != connection->TargetChannel()) return;
    if (auto* i = input.Get()) i->ChannelName = channel;
    if (auto* l = log.Get()) l->Init(channel, isSilenced);
}

}  // namespace game
