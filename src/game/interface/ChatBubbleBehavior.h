#pragma once
// One message in the chat log: the time-stamped line with the sender's rank
// tag, right-to-left shaping for Persian text, the report button, its place
// in time order, and the speech bubble over the sender's avatar.
#include <array>
#include <cstdint>
#include <string>

#include "platform/chat/ChatTypes.h"
#include "platform/core/Component.h"
#include "platform/core/Routine.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"

namespace game {

class ChatLogBehavior;

class ChatBubbleBehavior : public plat::Component {
public:
    // ---- run time ----
    int64_t Timestamp = 0;  // sent at, UTC milliseconds
    bool IsSelfAuthored = false;
    plat::chat::UserType IsFromUserType = plat::chat::UserType::Standard;
    bool CanBeReported = true;
    plat::chat::MessageId myMessage;
    std::string myFrom, myContent;

    // The letters that switch a bubble to right-to-left shaping.
    static constexpr std::array<char32_t, 41> kRightToLeftLetters{
        0x0627, 0x0628, 0x067E, 0x062A, 0x062B, 0x062C, 0x0686, 0x062D, 0x062E, 0x062F, 0x0630,
        0x0631, 0x0632, 0x0633, 0x0634, 0x0635, 0x0636, 0x0637, 0x0638, 0x0639, 0x063A, 0x0641,
        0x0642, 0x06A9, 0x06AF, 0x0644, 0x0645, 0x0646, 0x0648, 0x0647, 0x06CC, 0x0626, 0x0622,
        0x0621, 0x0623, 0x0625, 0x0624, 0x0698, 0x0629, 0x064A, 0x06C0};

    void SetMessage(const plat::chat::ChatMessage& message);
    void SetMessage(const plat::chat::WhisperMessage& whisper);
    void SetMessage(const plat::chat::MessageId& messageId, int64_t sentAt, const plat::chat::UserInfo& fromUser,
                    const plat::chat::UserInfo& toUser, const std::string& content, bool isSelfAuthored,
                    bool isWhisper);
    ChatBubbleBehavior* SetCanBeReported(bool value);
    void ShowReportWindow();

    // The line as the log shows it; outside text (names and content) is
    // escaped, only the rank tags keep their markup.
    static std::string LineFor(int64_t sentAtUtcMs, const std::string& chatName, const std::string& content,
                               bool standardWhisper);
    static bool HasRightToLeftLetter(const std::string& content);

    static void Describe(auto& t) {
        t.Method("ShowReportWindow", &ChatBubbleBehavior::ShowReportWindow);
    }

private:
    std::string OwnDisplayId();
    void PlaceInTimeOrder();
    plat::Routine ScrollToBottom();
    void SaySpeechBubbles(const std::string& plainName, const std::string& content);
};

}  // namespace game
