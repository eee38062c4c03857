/*
 * Owns the chat client of one chat object and links it to the game: it starts the client, services
 * it each frame and raises its channel events again for the chat panel. OnCreate first settles
 * which of several equally named objects survives; OnStart then subscribes to the client before
 * connecting. The object's name decides its channel, and only the global chat follows scenes,
 * hidden outside the menu until the local player's round starts. Without a client the sending
 * methods do nothing.
 */
#include "game/interface/ChatConnectionBehavior.h"

#include "game/core/AccountInfo.h"
#include "game/core/CommonVars.h"
#include "game/core/Player.h"
#include "game/core/UIStuff.h"
#include "game/interface/ChatRankTags.h"
#include "platform/chat/ChatTypes.h"
#include "platform/core/Application.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/SceneManager.h"
#include "platform/core/Time.h"
#include "platform/core/Transform.h"
#include "platform/core/World.h"
#include "platform/ui/Canvas.h"

namespace game {

using namespace plat::chat;

void ChatConnectionBehavior::OnCreate() {
    // A scene loaded again brings its connection again: the older one stays.
    for (auto* other : FindObjectsOfType<ChatConnectionBehavior>(true)) {
        // Comparing names lets the terminal chat and the global chat exist side by side. Objects
        // already marked as duplicates are passed over, so this one never gives way to one that is
        // itself being removed.
        if (other == this || other->duplicate || other->gameObject->Name() != gameObject->Name()) continue;
        duplicate = true;
        UIStuff& ui = UIStuff::Get();
        // If the registry's chat lies inside this object, it is handed to the survivor before this
        // one is destroyed.
        if (auto* chat = ui.chat.Get(); chat && chat->transform.IsChildOf(&GetTransform()))
            ui.chat.Reset(other->gameObject);
        Destroy(gameObject);
        return;
    }
    App().runInBackground = true;
    // Only an object without a parent is marked persistent here; a nested one is left to its
    // parent.
    if (keepAcrossScenes && !GetTransform().Parent()) GetWorld().MarkPersistent(gameObject);
    sceneLoadedToken = Scenes().sceneLoaded.Subscribe(
        [this](const plat::SceneInfo& scene, plat::LoadSceneMode) { FollowScene(scene.name); });
}

void ChatConnectionBehavior::OnStart() {
    // The flag stops a duplicate from opening a second client if OnStart still runs after Destroy
    // was called.
    if (duplicate) return;
    if (AccountInfo::Get().offlineMode) {
        gameObject->SetActive(false);  // offline: no chat at all
        return;
    }
    PublishPanel();
    // Applies the scene that is already active; the sceneLoaded subscription covers later loads.
    FollowScene(ActiveScene().name);
    auto* env = FindState<ChatEnvironment>();
    if (!env || !env->openTransport) {
        GetLog().Info("Chat: no chat service is configured; the chat stays silent");
        return;
    }
    ChatClientOptions options;
    options.clock = [this] { return GetTime().RealtimeSinceStartup(); };
    options.log = [this](const std::string& line) { GetLog().Info(line); };
    client = std::make_unique<ChatClient>(env->openTransport(), options);

    const std::string& device = App().device.uniqueIdentifier;
    // A blank userId is replaced by one derived from the device identifier.
    client->SetCredentials(applicationName, applicationSecret,
                           IsBlank(userId) ? ChatUserIdForDevice(device) : userId);
    AccountProof proof;
    for (auto& [k, v] : AccountInfo::Get().authValues.Entries()) proof.emplace_back(k, v);
    client->SetAccountProof(std::move(proof));

    // All handlers are attached before Connect, so no early answer is missed.
    events.push_back(client->OnConnectionAccepted.Subscribe(
        [this](const std::vector<ChannelInfo>& channels) { ConnectionAccepted.Invoke(channels); }));
    // The id comes with the welcome and again with each answer to a name change. Chat bubbles
    // compare it with the sender's id to recognise the user's own messages.
    client->Subscribe<Welcome>([this](const Welcome& w) { ownDisplayId = w.displayId; });
    client->Subscribe<SetUserNameAnswer>([this](const SetUserNameAnswer& a) { ownDisplayId = a.displayId; });
    events.push_back(client->OnChannelJoined.Subscribe(
        [this](const ChannelInfo& info, bool canLeave, bool silenced) { OnJoined(info, canLeave, silenced); }));
    events.push_back(client->OnChannelLeft.Subscribe([this](const std::string& name) { ChannelLeft.Invoke(name); }));
    events.push_back(
        client->OnChannelInfo.Subscribe([this](const ChannelInfo& info) { ChannelInfoReceived.Invoke(info); }));
    client->Subscribe<WhisperMessage>([this](const WhisperMessage& w) { OnWhisper(w); });

    if (autoConnect) client->Connect();
    SetUsername(ChatUserName());
}

void ChatConnectionBehavior::OnUpdate() {
    // Repeated each frame so that the slot is filled again if it becomes empty; a slot that holds
    // a chat is left alone.
    PublishPanel();
    ShowOnceTheRoundStarts();
    if (client) client->Service();
}

void ChatConnectionBehavior::PublishPanel() {
    // The round's start shows the registry's chat: the main chat that lives.
    UIStuff& ui = UIStuff::Get();
    if (!ui.chat && TargetChannel() == kGlobalChannel) ui.chat.Reset(gameObject);
}

// The terminal chat is left out, so its canvas is never switched here. "Menu" shows the chat at
// once, while any other scene hides it until ShowOnceTheRoundStarts.
void ChatConnectionBehavior::FollowScene(const std::string& sceneName) {
    if (duplicate || TargetChannel() != kGlobalChannel) return;
    hiddenUntilRound = sceneName != "Menu";
    Draw(!hiddenUntilRound);
}

void ChatConnectionBehavior::ShowOnceTheRoundStarts() {
    if (!hiddenUntilRound) return;
    const Player* me = CommonVars::Get().ourPlayer.Get();
    // With no local player yet, or a round not started, the check simply repeats next frame. Once
    // the chat is shown the flag is cleared, so this happens once per scene load.
    if (!me || !me->gameStarted.Get()) return;
    hiddenUntilRound = false;
    Draw(true);
}

void ChatConnectionBehavior::Draw(bool shown) {
    // Only the canvas is switched. The object stays active, so OnUpdate keeps servicing the client
    // while the chat is hidden.
    if (auto* canvas = gameObject->GetComponent<plat::ui::Canvas>()) canvas->SetEnabled(shown);
}

void ChatConnectionBehavior::OnDestroy() {
    sceneLoadedToken.Reset();
    // The subscriptions to the client's events are dropped before the client itself is freed.
    events.clear();
    client.reset();
}

void ChatConnectionBehavior::OnApplicationQuit() {
    if (client) client->Disconnect();
}

std::string ChatConnectionBehavior::ChatUserName() {
    const AccountInfo& account = AccountInfo::Get();
    return ChatNameFor(account.rank, account.username);
}

std::string ChatConnectionBehavior::TargetChannel() const {
    // Any name other than the terminal object's means the global channel, so renaming the terminal
    // object would move its chat there.
    return gameObject->Name() == kTerminalObject ? kTerminalChannel : kGlobalChannel;
}

// Joining a different channel is answered with a request for the target one and is not passed on.
// The later join of the target arrives here again and is raised, so ChannelJoined listeners see
// only the target channel.
void ChatConnectionBehavior::OnJoined(const ChannelInfo& info, bool canLeave, bool isSilenced) {
    const std::string target = TargetChannel();
    if (info.name != target) {
        JoinChannel(target);
        return;
    }
    ChannelJoined.Invoke(info, canLeave, isSilenced);
}

void ChatConnectionBehavior::OnWhisper(const WhisperMessage& whisper) {
    // Only new whispers from standard users with a display id are acknowledged. The client needs
    // no null check, since this handler is called by the client itself.
    if (whisper.isNew && whisper.sender.userType == UserType::Standard && !whisper.sender.displayId.empty())
        client->SendWhisperReceived(whisper.messageId);
}

// `parameter` is the channel name; the two arguments change places in the call below. Blank
// messages are dropped here, while SendChatMessage does not check for them.
void ChatConnectionBehavior::Send(std::string message, std::string parameter) {
    if (IsBlank(message)) {
        GetLog().Info("Quillon: ChatConnectionBehavior.Send - Empty messages are not allowed, ignoring...");
        return;
    }
    SendChatMessage(std::move(parameter), std::move(message));
}

void ChatConnectionBehavior::SendChatMessage(std::string channelName, std::string message) {
    if (client) client->SendChatMessage(channelName, message);
}
void ChatConnectionBehavior::JoinChannel(std::string channelName) {
    if (client) client->JoinChannel(channelName);
}
void ChatConnectionBehavior::SendMessageReport(const MessageId& messageId, std::string message) {
    if (client) client->ReportMessage(messageId, message);
}
void ChatConnectionBehavior::GetChannelInfo(std::string channelName) {
    if (client) client->RequestChannelInfo(channelName);
}
void ChatConnectionBehavior::SetUsername(std::string username) {
    if (client) client->SetUserName(username);
}
void ChatConnectionBehavior::CreateChannel(std::string channelName) {
    if (client) client->CreateChannel(channelName);
}
void ChatConnectionBehavior::LeaveChannel(std::string channelName) {
    if (client) client->LeaveChannel(channelName);
}
void ChatConnectionBehavior::Whisper(std::string recipientDisplayId, std::string message) {
    if (client) client->SendWhisper(recipientDisplayId, message);
}
void ChatConnectionBehavior::WhisperInResponseTo(const MessageId& messageId, std::string message) {
    // A reply has no display id to go to; the recipient text instead names the message being
    // answered, as "respondTo:" and its id in hex.
    if (client) client->SendWhisper("respondTo:" + messageId.Hex(), message);
}
void ChatConnectionBehavior::Whois(std::string userDisplayId) {
    if (client) client->Whois(userDisplayId);
}
void ChatConnectionBehavior::SetCustomStatus(std::string status) {
    if (client) client->SetCustomStatus(status);
}

}  // namespace game
