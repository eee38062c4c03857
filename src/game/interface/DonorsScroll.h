#pragma once
// The donors ticker: the backend's donors list as one line that runs right to
// left and starts over once it has left the view.
#include "platform/core/Component.h"
#include "platform/core/Routine.h"

namespace game {

class DonorsScroll : public plat::Component {
public:
    void OnStart() override;
    void OnUpdate() override;

    static void Describe(auto&) {}

private:
    plat::Routine Fetch();
};

// The log line of a donors download that did not succeed, by its transport
// result: "Connection Error: ", "Protocol Error: ", "Data Processing Error: "
// or "In Progress: " and the request's error.
std::string DonorsFailureLine(int result, const std::string& error);

}  // namespace game
