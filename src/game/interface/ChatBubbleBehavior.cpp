/*
 * Turns one chat or whisper message into a bubble in the log. The two short SetMessage overloads
 * work out whether the local user is the sender and pass on to the long one, which writes the
 * line, decides on the report button, sorts the bubble among its siblings by time and makes the
 * sender's avatar speak. The message details kept for a report are read later by ShowReportWindow.
 * SetCanBeReported has to be called before SetMessage, as the button is decided there.
 */
#include "game/interface/ChatBubbleBehavior.h"

#include <ctime>

#include "game/core/CommonVars.h"
#include "game/core/Player.h"
#include "game/interface/ChatConnectionBehavior.h"
#include "game/interface/ChatLogBehavior.h"
#include "game/interface/ChatRankTags.h"
#include "game/interface/ChatReportOverlay.h"
#include "game/interface/SpeechBubble.h"
#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/ui/Layout.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/RichText.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Utf8.h"

namespace game {

using namespace plat::chat;

namespace {

// A chat name as rich text: its rank tag as it is, the rest literal.
std::string NameMarkup(const std::string& chatName) {
    // A tag keeps its markup only at the very start of the name; the same text further in is
    // escaped like the rest.
    for (std::string_view tag : kChatRankTags)
        if (std::string_view(chatName).starts_with(tag))
            return std::string(tag) + plat::ui::EscapeMarkup(std::string_view(chatName).substr(tag.size()));
    return plat::ui::EscapeMarkup(chatName);
}

// The division drops the milliseconds and localtime_r applies the device's time zone. At UTC,
// 90061000 ms is 90061 s, one day and 01:01:01, which gives "01:01".
std::string LocalHoursMinutes(int64_t utcMs) {
    const std::time_t seconds = static_cast<std::time_t>(utcMs / 1000);
    std::tm local{};
    localtime_r(&seconds, &local);
    char buf[8];
    std::snprintf(buf, sizeof buf, "%02d:%02d", local.tm_hour % 100, local.tm_min % 100);
    return buf;
}

}  // namespace

// A single listed letter is enough, so text mixed with Latin words counts too.
bool ChatBubbleBehavior::HasRightToLeftLetter(const std::string& content) {
    for (char32_t cp : plat::ui::DecodeUtf8(content))
        for (char32_t letter : kRightToLeftLetters)
            if (cp == letter) return true;
    return false;
}

std::string ChatBubbleBehavior::LineFor(int64_t sentAtUtcMs, const std::string& chatName, const std::string& content,
                                        bool standardWhisper) {
    // This form carries neither time nor sender name.
    if (standardWhisper) return "Whisper> " + plat::ui::EscapeMarkup(content);
    return LocalHoursMinutes(sentAtUtcMs) + " | <color=yellow>" + NameMarkup(chatName) +
           "</color>: " + plat::ui::EscapeMarkup(content);
}

// Looked up for each message, since the connection's id changes when the server answers a name
// change. Without a connection above this object the result is empty.
std::string ChatBubbleBehavior::OwnDisplayId() {
    auto* connection = gameObject->GetComponentInParent<ChatConnectionBehavior>(true);
    return connection ? connection->ownDisplayId : std::string();
}

void ChatBubbleBehavior::SetMessage(const ChatMessage& m) {
    SetMessage(m.messageId, m.sentAt, m.sender, {}, m.content, m.sender.displayId == OwnDisplayId(), false);
}

void ChatBubbleBehavior::SetMessage(const WhisperMessage& w) {
    SetMessage(w.messageId, w.sentAt, w.sender, w.recipient, w.content, w.sender.displayId == OwnDisplayId(), true);
}

// Returns the bubble itself so that the call can be chained.
ChatBubbleBehavior* ChatBubbleBehavior::SetCanBeReported(bool value) {
    CanBeReported = value;
    return this;
}

void ChatBubbleBehavior::SetMessage(const MessageId& messageId, int64_t sentAt, const UserInfo& fromUser,
                                    const UserInfo& /*toUser*/, const std::string& content, bool isSelfAuthored,
                                    bool isWhisper) {
    const std::string plainName = PlainChatName(fromUser.name);
    Timestamp = sentAt;
    if (auto* text = gameObject->GetComponentInChildren<plat::ui::Text>(true)) {
        // The mode is set for the whole text, so the time and name in front of the content are
        // shaped with it.
        if (HasRightToLeftLetter(content)) text->rtl = plat::ui::RtlMode::Forced;
        // Only whispers from standard users get the "Whisper> " form; a whisper from another user
        // type looks like an ordinary chat line.
        text->SetText(LineFor(sentAt, fromUser.name, content, isWhisper && fromUser.userType == UserType::Standard));
    }
    // The moderation panel acts on the plain name kept in "Author".
    for (size_t i = 0; i < GetTransform().ChildCount(); ++i) {
        plat::GameObject* child = GetTransform().GetChild(i)->gameObject;
        if (child->Name() != "Author") continue;
        if (auto* author = child->GetComponent<plat::ui::Text>()) {
            // With rich text off the plain name is shown and kept literally, so it needs no
            // escaping.
            author->richText = false;
            author->SetText(plainName);
        }
    }
    IsSelfAuthored = isSelfAuthored;
    IsFromUserType = fromUser.userType;

    // The report button is found by position, as the third child; reordering the bubble's children
    // would break this.
    plat::Transform* reportChild = GetTransform().GetChild(2);
    if (auto* report = reportChild ? reportChild->gameObject->GetComponent<plat::ui::Button>() : nullptr) {
        const bool show = CanBeReported && !isSelfAuthored && fromUser.userType == UserType::Standard;
        report->gameObject->SetActive(show);
        if (show) {
            report->interactable = true;
            if (auto* image = report->gameObject->GetComponent<plat::ui::Graphic>()) image->SetEnabled(true);
            report->onClick.RemoveAllListeners();
            // Stored only when the button is shown. myFrom keeps the name with its rank tag,
            // unlike the "Author" text.
            myMessage = messageId;
            myFrom = fromUser.name;
            myContent = content;
        }
    }
    PlaceInTimeOrder();
    SaySpeechBubbles(plainName, content);
}

void ChatBubbleBehavior::PlaceInTimeOrder() {
    plat::Transform* area = GetTransform().Parent();
    if (!area || area->ChildCount() < 2) return;
    // Moving this bubble to the end first leaves the others at indices 0 to last - 1, so the
    // search below never meets the bubble itself.
    GetTransform().SetAsLastSibling();
    const size_t last = area->ChildCount() - 1;
    // After the newest bubble not later than this one, so equal times keep
    // their arrival order; before all of them when every one is newer.
    size_t place = 0;
    // Searches from the newest end. With others at 10, 20 and 30 and this one at 20, index 2 is
    // later, index 1 matches, and the bubble goes to index 2, between 20 and 30. Siblings that are
    // not bubbles are passed over.
    for (size_t i = last; i-- > 0;) {
        auto* other = area->GetChild(i)->gameObject->GetComponent<ChatBubbleBehavior>();
        if (other && other->Timestamp <= Timestamp) {
            place = i + 1;
            break;
        }
    }
    GetTransform().SetSiblingIndex(place);
    if (gameObject->ActiveInHierarchy()) StartRoutine(ScrollToBottom());
}

// Waits before measuring, then rebuilds the layout so that the scroll range includes the new
// bubble; position 0 is the bottom. The parent is read after the wait because it may have changed
// meanwhile.
plat::Routine ChatBubbleBehavior::ScrollToBottom() {
    co_await CommonVars::Get().oneFrame.value_or(plat::EndOfFrame{});
    plat::Transform* area = GetTransform().Parent();
    if (!area) co_return;
    if (auto* rect = area->gameObject->GetComponent<plat::ui::RectTransform>()) plat::ui::RebuildLayoutNow(*rect);
    if (auto* scroll = area->gameObject->GetComponentInParent<plat::ui::ScrollView>())
        scroll->SetVerticalNormalizedPosition(0);
}

void ChatBubbleBehavior::SaySpeechBubbles(const std::string& plainName, const std::string& content) {
    // Players are matched by plain name, so everyone bearing that name speaks, and a sender with
    // no player in the scene has no speech bubble.
    for (Player* player : FindObjectsOfType<Player>())
        if (player->username.Get() == plainName)
            if (auto* bubble = player->gameObject->GetComponent<SpeechBubble>()) bubble->Say(content);
}

// The overlay is expected among the log's siblings, and the first one found is opened with the
// details SetMessage stored. If the log, its parent or the overlay is missing, nothing happens.
void ChatBubbleBehavior::ShowReportWindow() {
    auto* log = gameObject->GetComponentInParent<ChatLogBehavior>(true);
    plat::Transform* logParent = log ? log->GetTransform().Parent() : nullptr;
    if (!logParent) return;
    for (size_t i = 0; i < logParent->ChildCount(); ++i)
        if (auto* overlay = logParent->GetChild(i)->gameObject->GetComponent<ChatReportOverlay>()) {
            overlay->Open(myMessage, myFrom, myContent, log->FindConnection());
            return;
        }
}

}  // namespace game
