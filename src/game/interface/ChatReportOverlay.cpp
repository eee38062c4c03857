/*
 * Shows one chat message for reporting and sends the report. Open stores the message id and the
 * connection, SendReport passes both on with the comment, and either way out ends in Close, which
 * puts the focus back in the chat input found below the connection.
 */
#include "game/interface/ChatReportOverlay.h"

#include "game/interface/ChatConnectionBehavior.h"
#include "game/interface/ChatInputFieldBehavior.h"
#include "platform/core/GameObject.h"
#include "platform/ui/RichText.h"

namespace game {

ChatInputFieldBehavior* ChatReportOverlay::Input() const {
    auto* c = connection.Get();
    return c ? c->gameObject->GetComponentInChildren<ChatInputFieldBehavior>(true) : nullptr;
}

void ChatReportOverlay::Open(const plat::chat::MessageId& id, const std::string& from, const std::string& content,
                             ChatConnectionBehavior* c) {
    messageId = id;
    connection.Reset(c);
    // Escaped so that markup in a name or message shows as plain characters instead of styling the
    // window.
    if (auto* t = senderText.Get()) t->SetText(plat::ui::EscapeMarkup(from));
    if (auto* t = messageText.Get()) t->SetText(plat::ui::EscapeMarkup(content));
    if (auto* f = commentField.Get()) f->SetText("");
    gameObject->SetActive(true);
    if (auto* input = Input()) input->SetAutoSubmit(false);
}

void ChatReportOverlay::SendReport() {
    if (auto* c = connection.Get()) c->SendMessageReport(messageId, commentField ? commentField->GetText() : "");
    Close();
}

void ChatReportOverlay::Close() {
    gameObject->SetActive(false);
    if (auto* input = Input()) input->SetAutoSubmit(true);
}

}  // namespace game
