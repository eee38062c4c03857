#pragma once
// What the window server says about a window, asked directly (apart from
// SDL, whose idea of the size the tests check).
struct SDL_Window;

namespace desktoptest {
// The size the X server gives the window; false off X11.
bool ServerWindowSize(SDL_Window* window, int& width, int& height);
}  // namespace desktoptest
