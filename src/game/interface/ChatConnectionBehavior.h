#pragma once
// The game's chat connection: gives the chat client the application's
// credentials and the user id, names the user with the rank tag, keeps the
// user in the one channel its panel shows ("Level-4-Terminal" for the
// object named "TerminalChat", "Global" for every other), sends chat
// messages, acknowledges whispers and carries reports. The chat panel below
// it (input, log, tabs) finds it among its parents.
//
// One connection lives per object name: a kept-across-scenes connection
// whose scene is loaded again finds its older self and destroys the newcomer.
//
// The main chat shows in the menu; entering any other scene hides it until
// the local player's round starts, so it never covers a scene without a
// round (the first run) nor the countdown. Hiding only stops its canvas
// drawing: the connection and the panel keep running.
#include <memory>
#include <string>
#include <vector>

#include "platform/chat/ChatClient.h"
#include "platform/core/Component.h"
#include "platform/core/Event.h"

namespace game {

class ChatConnectionBehavior : public plat::Component {
public:
    // ---- scene values ----
    std::string applicationName;
    std::string applicationSecret;
    std::string userId;  // blank: the chat id derived from the device
    bool autoConnect = true;
    bool keepAcrossScenes = true;

    // ---- run time ----
    std::string ownDisplayId;

    // Raised for the panel: only for the channel this connection keeps its
    // user in.
    plat::Event<const plat::chat::ChannelInfo&, bool, bool> ChannelJoined;
    plat::Event<const std::string&> ChannelLeft;
    plat::Event<const plat::chat::ChannelInfo&> ChannelInfoReceived;
    plat::Event<const std::vector<plat::chat::ChannelInfo>&> ConnectionAccepted;

    static constexpr const char* kTerminalObject = "TerminalChat";
    static constexpr const char* kTerminalChannel = "Level-4-Terminal";
    static constexpr const char* kGlobalChannel = "Global";

    void OnCreate() override;
    void OnStart() override;
    void OnUpdate() override;
    void OnDestroy() override;
    void OnApplicationQuit() override;

    // The chat input's send: `parameter` is the channel.
    void Send(std::string message, std::string parameter);
    void SendChatMessage(std::string channelName, std::string message);
    void JoinChannel(std::string channelName);
    void SendMessageReport(const plat::chat::MessageId& messageId, std::string message);
    void GetChannelInfo(std::string channelName);
    void SetUsername(std::string username);
    void CreateChannel(std::string channelName);
    void LeaveChannel(std::string channelName);
    void Whisper(std::string recipientDisplayId, std::string message);
    void WhisperInResponseTo(const plat::chat::MessageId& messageId, std::string message);
    void Whois(std::string userDisplayId);
    void SetCustomStatus(std::string status);

    // The channel this connection keeps its user in.
    std::string TargetChannel() const;
    // Null offline, before start and when no chat service is configured.
    plat::chat::ChatClient* Client() const { return client.get(); }
    // The user name the account joins under: the rank tag and the name.
    static std::string ChatUserName();

    static void Describe(auto& t) {
        using C = ChatConnectionBehavior;
        t.Field("applicationName", &C::applicationName).Field("applicationSecret", &C::applicationSecret);
        t.Field("userId", &C::userId).Field("autoConnect", &C::autoConnect);
        t.Field("keepAcrossScenes", &C::keepAcrossScenes);
        t.Method("JoinChannel", &C::JoinChannel).Method("GetChannelInfo", &C::GetChannelInfo);
        t.Method("SetUsername", &C::SetUsername).Method("CreateChannel", &C::CreateChannel);
        t.Method("LeaveChannel", &C::LeaveChannel).Method("Whois", &C::Whois);
        t.Method("SetCustomStatus", &C::SetCustomStatus);
    }

private:
    void OnJoined(const plat::chat::ChannelInfo& info, bool canLeave, bool isSilenced);
    void OnWhisper(const plat::chat::WhisperMessage& whisper);
    void PublishPanel();
    void FollowScene(const std::string& sceneName);
    void ShowOnceTheRoundStarts();
    void Draw(bool shown);

    bool duplicate = false;
    std::unique_ptr<plat::chat::ChatClient> client;
    std::vector<plat::Subscription> events;
    plat::Subscription sceneLoadedToken;
    bool hiddenUntilRound = false;
};

}  // namespace game
