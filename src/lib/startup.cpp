#include "startup.hpp"

#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "bridge_script.hpp"
#include "gpu_commands.hpp"
#include "window_icon.hpp"

namespace korvel::host {

namespace {

// The builder collects the services and handlers before the application exists.
struct AppBuilder {
  std::vector<std::string> page_scripts;
  std::unique_ptr<FileService> files;
  std::function<std::unique_ptr<CommandDispatcher>(FileService&)> invoke_handler;
  std::function<void(DesktopShell&)> setup;
};

int fatal(const std::string& message) {
  std::cerr << "Korvel: " << message << std::endl;
  return kFatalStartupExit;
}

std::unique_ptr<CommandDispatcher> makeDispatcher(FileService& files) {
  CommandBackends backends = nativeGpuBackends();
  // Called on the window's thread, where the picks are kept; the step it
  // answers runs on the command thread.
  backends.convert_dwg_to_dxf = [&files](std::string_view dwg_path) {
    ConversionEnvironment environment;
    environment.picked = [&files](std::string_view path) { return files.readable(path).has_value(); };
    environment.open_picked = [&files](std::string_view path) { return files.openPicked(path); };
    const char* search_path = std::getenv("PATH");
    environment.search_path = search_path ? search_path : "";
    return prepareDwgConversion(dwg_path, environment);
  };
  return std::make_unique<CommandDispatcher>(std::move(backends));
}

}  // namespace

int run() {
  return runWith({});
}

int runWith(StartupOptions options) {
  std::string run_key;
  try {
    run_key = makeRunKey();
  } catch (const std::exception& error) {
    return fatal(std::string("error while running the application: ") + error.what());
  }

  // 1. The builder with its defaults.
  AppBuilder builder;
  // 2. The dialog service; its page script replaces alert and confirm.
  builder.page_scripts.push_back(bridgeScript(run_key));
  // 3. The file service, with an empty scope.
  builder.files = std::make_unique<FileService>();
  // 4. The command dispatcher and the setup hook.
  builder.invoke_handler = makeDispatcher;
  const auto icon = options.hooks.icon_png.empty() ? appIconPng() : options.hooks.icon_png;
  builder.setup = [icon](DesktopShell& shell) { setupWindowIcon(shell, icon); };

  // 5. The context, on a thread of its own with an 8 MiB stack, joined at once.
  const auto records = options.assets.empty() ? embeddedAssetRecords() : options.assets;
  std::unique_ptr<AppContext> context;
  const auto thread_error = runOnContextThread([&] {
    try {
      context = buildAppContext(records);
    } catch (...) {
      context.reset();
    }
  });
  if (thread_error) return fatal("unable to create thread with 8MiB stack: " + *thread_error);
  if (!context) return fatal("the generated application context panicked during its creation");

  // 6. The application. GTK reads no options of ours: it gets no argv.
  if (!gtk_init_check(nullptr, nullptr)) {
    return fatal(
        "error while running the application: cannot open a display (neither DISPLAY nor WAYLAND_DISPLAY "
        "names a reachable display server)");
  }
  ShellParts parts;
  for (const auto& script : builder.page_scripts) parts.page_script += script;
  parts.files = std::move(builder.files);
  parts.make_dispatcher = builder.invoke_handler;
  parts.setup = builder.setup;
  parts.run_key = run_key;
  try {
    DesktopShell shell(std::move(context), std::move(parts), std::move(options.hooks));
    // 7. The window, the setup hook and the event loop until the window closes.
    const int code = shell.run();
    if (shell.commandLeftRunning()) {
      // A GPU batch still on the device: the page is gone and everything is
      // saved, but the process cannot tear down under the running solver.
      std::cerr << "Korvel: a command was still running when the window closed; ending without waiting for it"
                << std::endl;
      std::fflush(nullptr);
      std::_Exit(kUnfinishedCommandExit);
    }
    return code;
  } catch (const std::exception& error) {
    return fatal(std::string("error while running the application: ") + error.what());
  }
}

}  // namespace korvel::host
