// The program's start-up, in order: the builder with the dialog service, the
// file service, the command dispatcher and the setup hook; the application
// context built on its own 8 MiB thread; the application built and run until
// the window closes. Every start-up failure is fatal: a message on standard
// error and exit code 101.
#pragma once

#include <span>

#include "asset_record.hpp"
#include "desktop_shell.hpp"

namespace korvel::host {

inline constexpr int kFatalStartupExit = 101;
// The window closed while a command could not be stopped in time: the
// process ended without waiting for it.
inline constexpr int kUnfinishedCommandExit = 70;

struct StartupOptions {
  std::span<const AssetRecord> assets;  // empty: the embedded table
  ShellHooks hooks;
};

// The program: start-up with the embedded assets and no test hooks.
int run();

// The same start-up with other assets or hooks (test builds).
int runWith(StartupOptions options);

}  // namespace korvel::host
