#pragma once
// The report control of a scoreboard row: the player picks a reason and
// sends a report about the row's player. The control closes itself once the
// report has been handled.
#include <string>

#include "game/account/BackendRequest.h"
#include "platform/core/Component.h"
#include "platform/core/Routine.h"

namespace game {

class ReportPlayer : public plat::Component {
public:
    std::string gameName;  // empty: the deployment's
    std::string reportForWhat;
    std::string suspectUsername;
    BackendChannel channel;  // currentWebRequest, currentForm, retries

    static constexpr const char* kStatus = "Sending Report...";
    static constexpr const char* kNoReason = "<color=red>ERROR</color>: Please choose a reason!";

    void ForWhat(std::string forWhat) { reportForWhat = std::move(forWhat); }
    void SendPlayerReport();

    static void Describe(auto& t) {
        t.Field("gameName", &ReportPlayer::gameName);
        t.Method("ForWhat", &ReportPlayer::ForWhat).Method("SendPlayerReport", &ReportPlayer::SendPlayerReport);
    }

private:
    plat::Routine StartPlayerReport(std::string suspect, std::string reason);
};

// The user name a scoreboard row shows (its markup removed), and the row's
// report button; each may be missing.
std::string RowUsername(plat::Transform& row);
plat::GameObject* RowReportButton(plat::Transform& row);

}  // namespace game
