// Real X input for the desktop tests: xdotool, as found on PATH, against the
// program's window and its dialogs.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace korvel::host::testing {

inline constexpr const char* kWindowTitle = "Korvel — 2D Heat Transfer Analysis";

// The program of this name on PATH, or an empty path.
std::filesystem::path onPath(const char* program);
inline std::filesystem::path xdotool() {
  return onPath("xdotool");
}

// An xdotool name pattern for exactly this title.
std::string anchored(const std::string& title);
// The id of the first shown window whose name matches the pattern, or "".
std::string visibleWindow(const std::string& pattern);

// Runs xdotool: "" when it succeeded, otherwise what went wrong.
std::string runXdotool(const std::vector<std::string>& arguments);
// The same against the program's window: every `%W` becomes its id, so
// coordinates are the window's own (the web view fills the window, so they
// are the page's CSS pixels too).
std::string runXdotoolOnWindow(std::vector<std::string> arguments);

}  // namespace korvel::host::testing
