/*
 * Counts the timer down while no input arrives and shows the screen at 0; a key or a mouse
 * movement sets it back to waitTime. Restart has to run first, as screensaverEnabled starts false,
 * and Settings calls it again after storing a new time.
 */
#include "game/interface/Screensaver.h"

#include "game/core/UIStuff.h"
#include "platform/core/Input.h"
#include "platform/core/Prefs.h"
#include "platform/core/Time.h"

namespace game {

void Screensaver::Restart() {
    SetActive(screensaver, false);
    if (GetPrefs().HasKey("ScreensaverTime")) waitTime = static_cast<float>(GetPrefs().GetInt("ScreensaverTime"));
    timer = waitTime;
    screensaverEnabled = waitTime > 0;
}

void Screensaver::OnUpdate() {
    if (!screensaverEnabled) return;
    const plat::Input& input = DeviceInput();
    if (input.AnyKey() || input.AnyKeyDown() || input.GetAxis("Mouse X") != 0 || input.GetAxis("Mouse Y") != 0) {
        timer = waitTime;
        SetActive(screensaver, false);
        return;
    }
    timer -= GetTime().DeltaTime();
    if (timer <= 0) SetActive(screensaver, true);
}

}  // namespace game
