// The script the web view runs in the page before any of the page's own code:
// it installs the bridge object the page calls, and replaces `alert` with a
// message box that does not wait and `confirm` with one answered through a
// promise.
#pragma once

#include <string>
#include <string_view>

namespace korvel::host {

// The name of the script-message handler the bridge posts to.
inline constexpr std::string_view kBridgeHandlerName = "korvel";
// The global the page tests for to know it runs in the desktop program.
inline constexpr std::string_view kBridgeGlobalName = "__KORVEL_DESKTOP__";

// The script with this run's key built in; the key stays inside the script's
// closure, so a frame that did not get the script cannot forge messages.
std::string bridgeScript(std::string_view run_key);

// A fresh random key for this run (hex text).
std::string makeRunKey();

}  // namespace korvel::host
