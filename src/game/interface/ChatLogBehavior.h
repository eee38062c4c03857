#pragma once
// The chat log: receives the messages of its channel (and whispers) from
// the connection and makes one bubble per new message from its template,
// inside the scroll view's content.
#include <cstdint>
#include <deque>
#include <map>
#include <string>

#include "platform/chat/ChatTypes.h"
#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"

namespace game {

class ChatConnectionBehavior;

enum class ChatEntryType { ChatMessage = 0, WhisperMessage = 1 };

struct ChatEntry {
    plat::chat::MessageId MessageId;
    ChatEntryType Type = ChatEntryType::ChatMessage;
    int64_t SentAt = 0;
    plat::chat::UserInfo FromUser;
    std::string Content;
};

class ChatLogBehavior : public plat::Component {
public:
    // ---- scene values ----
    plat::Ref<ChatConnectionBehavior> Connection;  // unset: the first among the parents
    plat::Ref<plat::GameObject> bubbleTemplate;
    plat::Ref<plat::Transform> contentContainer;

    // ---- run time ----
    std::string ChannelName = "Main";
    std::map<plat::chat::MessageId, ChatEntry> entries;

    // A flood must not grow the log without end: the oldest bubbles and
    // entries go beyond these.
    static constexpr size_t kMaxBubbles = 200;
    static constexpr size_t kMaxEntries = 2000;

    void OnCreate() override;
    void OnDestroy() override;
    void OnApplicationQuit() override;

    void Init(std::string channelName, bool isSilenced);
    void Activate();
    void Deactivate();

    void OnChatMessage(const plat::chat::ChatMessage& message);
    void OnWhisper(plat::chat::WhisperMessage whisper);

    ChatConnectionBehavior* FindConnection();

    static void Describe(auto& t) {
        using L = ChatLogBehavior;
        t.Field("Connection", &L::Connection).Field("bubbleTemplate", &L::bubbleTemplate);
        t.Field("contentContainer", &L::contentContainer);
        t.Method("Activate", &L::Activate).Method("Deactivate", &L::Deactivate);
    }

private:
    plat::GameObject* MakeBubble();
    void Remember(ChatEntry entry);

    uint64_t chatSub = 0, whisperSub = 0, silenceSub = 0;
    std::deque<plat::chat::MessageId> order;  // the entries, oldest first
};

}  // namespace game
