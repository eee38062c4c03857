/*
 * Downloads the donors text once at start and, independently of that, moves its own rectangle
 * leftwards each frame. Fetch is suspended while the request runs, so OnUpdate goes on scrolling
 * whatever text is there until the reply replaces it.
 */
#include "game/interface/DonorsScroll.h"

#include <string>

#include "game/account/BackendRequest.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/RichText.h"
#include "platform/ui/Text.h"

namespace game {

namespace {

constexpr float kSpeed = 100;       // units per second, leftwards
constexpr float kLeftEdge = -90;    // gone once the right end passes this
constexpr float kRestartX = 180;

}  // namespace

std::string DonorsFailureLine(int result, const std::string& error) {
    switch (static_cast<plat::web::HttpResult>(result)) {
        case plat::web::HttpResult::ConnectionError: return "Connection Error: " + error;
        case plat::web::HttpResult::ProtocolError: return "Protocol Error: " + error;
        case plat::web::HttpResult::DataProcessingError: return "Data Processing Error: " + error;
        case plat::web::HttpResult::InProgress: return "In Progress: " + error;
        // Results without a wording of their own give an empty string, which Fetch takes as
        // nothing to log.
        default: return {};
    }
}

void DonorsScroll::OnStart() { StartRoutine(Fetch()); }

plat::Routine DonorsScroll::Fetch() {
    BackendChannel channel;
    BackendRequest request;
    request.endpoint = endpoints::Donors;
    request.silent = true;
    request.success = SuccessRule::Any;
    BackendReply reply = co_await channel.Run(std::move(request));
    if (reply.kind == ReplyKind::Success) {
        // Backend text: shown as it came, never read as markup.
        if (auto* text = gameObject->GetComponent<plat::ui::Text>())
            text->SetText(text->richText ? plat::ui::EscapeMarkup(reply.text) : reply.text);
        co_return;
    }
    // The result and the error text are read from the request, so a reply that carries none is not
    // logged.
    if (reply.request) {
        std::string line = DonorsFailureLine(static_cast<int>(reply.request->Result()), reply.request->Error());
        if (!line.empty()) GetLog().Warn(line);
    }
}

void DonorsScroll::OnUpdate() {
    auto* rect = gameObject->GetComponent<plat::ui::RectTransform>();
    if (!rect) return;
    const float width = rect->GetRect().width;
    // The width is read anew each frame, so the turning point follows it: at a width of 400 the
    // line moves until x is -490 or less, then jumps to 180.
    if (rect->anchoredPosition.x > kLeftEdge - width) {
        rect->anchoredPosition.x -= kSpeed * GetTime().DeltaTime();
    } else {
        rect->anchoredPosition = {kRestartX, 0};
    }
}

}  // namespace game
