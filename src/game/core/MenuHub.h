#pragma once
// What the lower subsystems ask of the scene's menu and pause hub. The hub
// (UICaller) sits above them all and implements this; they find it with
// the usual component search on this type, inactive objects included.
#include <string>

namespace game {

class MenuHub {
public:
    virtual void PlayPublicGame() = 0;
    virtual void PauseOrUnpause(bool pause) = 0;
    // Asks the player before handing an http(s) link to the system.
    virtual void AskIfOpenThisLink(std::string link) = 0;

protected:
    ~MenuHub() = default;
};

}  // namespace game
