/*
 * Turns messages from the chat client into remembered entries and bubbles. Init sets the channel
 * and subscribes through Activate; each arriving message is filtered, stored by Remember and then
 * shown in a copy of the template from MakeBubble. The entries map recognises repeated ids, while
 * order tells which entry to forget first; bubbles are limited separately. OnDestroy and
 * OnApplicationQuit both end the subscriptions.
 */
#include "game/interface/ChatLogBehavior.h"

#include "game/interface/ChatBubbleBehavior.h"
#include "game/interface/ChatConnectionBehavior.h"
#include "platform/core/Log.h"
#include "platform/core/SceneManager.h"
#include "platform/ui/RectTransform.h"

namespace game {

using namespace plat::chat;
using plat::GameObject;

namespace {

// Content of fewer than two characters is never shown.
bool TooShort(const std::string& content) { return CodePoints(content).value_or(0) < 2; }

}  // namespace

void ChatLogBehavior::OnCreate() {
    if (auto* content = contentContainer.Get())
        for (size_t i = content->ChildCount(); i-- > 0;) Destroy(content->GetChild(i)->gameObject);
}

void ChatLogBehavior::OnDestroy() { Deactivate(); }
void ChatLogBehavior::OnApplicationQuit() { Deactivate(); }

ChatConnectionBehavior* ChatLogBehavior::FindConnection() {
    if (!Connection) Connection.Reset(gameObject->GetComponentInParent<ChatConnectionBehavior>(true));
    return Connection.Get();
}

void ChatLogBehavior::Init(std::string channelName, bool isSilenced) {
    ChannelName = std::move(channelName);
    Activate();
    GetLog().Info("Quillon: Initialized channel " + ChannelName + " with silenced = " + (isSilenced ? "True" : "False"));
}

void ChatLogBehavior::Activate() {
    // A reconnect joins again and calls Init again: one set of
    // subscriptions only.
    Deactivate();
    ChatConnectionBehavior* connection = FindConnection();
    ChatClient* client = connection ? connection->Client() : nullptr;
    if (!client) {
        GetLog().Error("Quillon: ChatLogBehavior - the chat connection is missing");
    } else {
        // The handlers capture this, so their ids are kept for Deactivate to unsubscribe before
        // the log goes away.
        chatSub = client->Subscribe<ChatMessage>([this](const ChatMessage& m) { OnChatMessage(m); });
        whisperSub = client->Subscribe<WhisperMessage>([this](const WhisperMessage& w) { OnWhisper(w); });
        silenceSub = client->Subscribe<UserSilenceInfo>([](const UserSilenceInfo&) {});
    }
    plat::Transform* p = GetTransform().Parent();
    plat::Transform* gp = p ? p->Parent() : nullptr;
    plat::Transform* ggp = gp ? gp->Parent() : nullptr;
    // A log whose third ancestor is the terminal object keeps its scene size; others are set to
    // 500 on axis 0 and 220 on axis 1.
    if (ggp && ggp->gameObject->Name() == ChatConnectionBehavior::kTerminalObject) return;
    if (auto* rect = gameObject->GetComponent<plat::ui::RectTransform>()) {
        rect->SetSizeWithCurrentAnchors(0, 500);
        rect->SetSizeWithCurrentAnchors(1, 220);
    }
}

// Uses only the connection already found, so teardown starts no search among the parents. An id of
// 0 means not subscribed, which makes a second call harmless.
void ChatLogBehavior::Deactivate() {
    ChatConnectionBehavior* connection = Connection.Get();
    ChatClient* client = connection ? connection->Client() : nullptr;
    for (uint64_t* id : {&chatSub, &whisperSub, &silenceSub}) {
        if (client && *id) client->Unsubscribe(*id);
        *id = 0;
    }
}

GameObject* ChatLogBehavior::MakeBubble() {
    GameObject* original = bubbleTemplate.Get();
    plat::Transform* content = contentContainer.Get();
    if (!original || !content) return nullptr;
    GameObject* bubble = Scenes().Instantiate(*original, content);
    if (bubble) bubble->SetActive(true);
    // The oldest bubble goes once the log is full.
    while (content->ChildCount() > kMaxBubbles) {
        // Age is judged by Timestamp, not by position among the children; on a tie the earlier
        // child is kept as the candidate.
        plat::Transform* oldest = content->GetChild(0);
        for (size_t i = 1; i < content->ChildCount(); ++i) {
            auto* a = content->GetChild(i)->gameObject->GetComponent<ChatBubbleBehavior>();
            auto* b = oldest->gameObject->GetComponent<ChatBubbleBehavior>();
            if (a && b && a->Timestamp < b->Timestamp) oldest = content->GetChild(i);
        }
        // Stops rather than destroy the bubble the caller is about to fill.
        if (oldest->gameObject == bubble) break;
        // Detaching lowers ChildCount at once, which the loop condition needs whether or not
        // Destroy removes the child right away.
        oldest->SetParent(nullptr);
        Destroy(oldest->gameObject);
    }
    return bubble;
}

// Callers check that the id is new first, so order gets each stored id once. When entry 2001
// arrives the front one is erased, and its id would no longer be recognised as a repeat.
void ChatLogBehavior::Remember(ChatEntry entry) {
    order.push_back(entry.MessageId);
    entries[entry.MessageId] = std::move(entry);
    while (order.size() > kMaxEntries) {
        entries.erase(order.front());
        order.pop_front();
    }
}

void ChatLogBehavior::OnChatMessage(const ChatMessage& message) {
    // Length is in code points: "k" is dropped and "ok" passes. Content that yields no count is
    // taken as 0 and dropped too.
    if (message.channel != ChannelName || TooShort(message.content) || entries.count(message.messageId)) return;
    Remember({message.messageId, ChatEntryType::ChatMessage, message.sentAt, message.sender, message.content});
    if (GameObject* bubble = MakeBubble())
        if (auto* b = bubble->GetComponent<ChatBubbleBehavior>()) b->SetMessage(message);
}

// Whispers carry no channel test, so a log takes them whatever its channel, but only while it is
// active in the hierarchy.
void ChatLogBehavior::OnWhisper(WhisperMessage whisper) {
    if (!gameObject->ActiveInHierarchy() || TooShort(whisper.content)) return;
    // Without a fresh id, later whispers with a zero id would look like repeats of the first. The
    // by-value parameter allows this change.
    if (whisper.messageId.IsZero()) whisper.messageId = MessageId::Random();
    if (entries.count(whisper.messageId)) return;
    Remember({whisper.messageId, ChatEntryType::WhisperMessage, whisper.sentAt, whisper.sender, whisper.content});
    if (GameObject* bubble = MakeBubble())
        if (auto* b = bubble->GetComponent<ChatBubbleBehavior>()) b->SetMessage(whisper);
}

}  // namespace game
