#pragma once
// The report window of a chat bubble: shows who wrote what, takes the
// reporter's comment and sends the report through the connection.
#include <string>

#include "platform/chat/ChatTypes.h"
#include "platform/core/Component.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Text.h"

namespace game {

class ChatConnectionBehavior;
class ChatInputFieldBehavior;

class ChatReportOverlay : public plat::Component {
public:
    // ---- scene values ----
    plat::Ref<plat::ui::Text> senderText, messageText;
    plat::Ref<plat::ui::InputField> commentField;

    void Open(const plat::chat::MessageId& messageId, const std::string& from, const std::string& content,
              ChatConnectionBehavior* connection);
    void SendReport();
    void Close();

    static void Describe(auto& t) {
        using O = ChatReportOverlay;
        t.Field("senderText", &O::senderText).Field("messageText", &O::messageText);
        t.Field("commentField", &O::commentField);
        t.Method("SendReport", &O::SendReport).Method("Close", &O::Close);
    }

private:
    ChatInputFieldBehavior* Input() const;

    plat::chat::MessageId messageId;
    plat::Ref<ChatConnectionBehavior> connection;
};

}  // namespace game
