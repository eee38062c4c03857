/*
 * Asks the X server itself for a window's size, using the display and window handles SDL exposes,
 * and reports false where there is no X11 window to ask about.
 */
#include "ServerWindow.h"

#include <SDL.h>
#include <SDL_syswm.h>

namespace desktoptest {

bool ServerWindowSize(SDL_Window* window, int& width, int& height) {
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    // SDL reads this version to know the struct's layout, so it must be set before the call.
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(info.info.x11.display, info.info.x11.window, &attributes)) return false;
    width = attributes.width;
    height = attributes.height;
    return true;
#else
    (void)window, (void)width, (void)height;
    return false;
#endif
}

}  // namespace desktoptest
