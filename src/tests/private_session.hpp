// Every host and desktop test process runs on a profile of its own: HOME and
// the XDG data, config, cache and runtime folders all lie in one folder made
// before the first test and removed after the last, and they are emptied
// before each test, so no test meets what an earlier one (or the user) left
// there: an autosave, the toolkit's settings, the recent files. A desktop
// test also gets an X display of its own, an Xvfb started on first use and
// ended with the process, so desktop tests can run side by side.
//
// A child that a test starts from this same binary (to see what a second run
// finds) inherits the profile and the display instead of making its own.
#pragma once

#include <filesystem>
#include <string>

namespace korvel::host::testing {

// The folder that holds the process's profile.
const std::filesystem::path& profileFolder();

// Makes sure this process has an X display of its own (DISPLAY names it);
// empty when it has, otherwise why it cannot.
std::string usePrivateDisplay();

}  // namespace korvel::host::testing

// Skips the test, saying why, when no display of its own can be had.
#define KORVEL_REQUIRE_DISPLAY() \
  if (const std::string why = ::korvel::host::testing::usePrivateDisplay(); !why.empty()) GTEST_SKIP() << why
