// Finding and closing another process's window on the X display, as a window
// manager does (kept apart: Xlib's macros clash with the test framework).
#pragma once

#include <string>

namespace korvel::host::testing {

// Whether a window with this title (UTF-8) exists on the display.
bool x11WindowExists(const std::string& title);
// Sends WM_DELETE_WINDOW to the window with this title; false when not found.
bool x11CloseWindow(const std::string& title);

}  // namespace korvel::host::testing
