/*
 * Keeps a fixed allow-list of service and operation pairs, keyed as "plugin:service|operation".
 * GrantTable turns the list into a key set, and decide grades a request: the key must be listed,
 * the window must be "main", and the page must be local. Listed keys that are scope entries or
 * have no use on Linux are then still refused with their own reason. refusalText turns each
 * decision into its message.
 */
#include "grants.hpp"

#include <algorithm>
#include <array>

namespace korvel::host {
namespace {

constexpr std::string_view kMainWindow = "main";

// Every pair here passes the first check of decide; later checks may still refuse it.
constexpr auto kGrants = std::to_array<GrantRecord>({
    // application information
    {"app", "version"},
    {"app", "name"},
    {"app", "identifier"},
    {"app", "bundle_type"},
    {"app", "shell_version"},
    {"app", "register_listener"},
    {"app", "remove_listener"},
    // dialogs
    {"dialog", "open"},
    {"dialog", "save"},
    {"dialog", "message"},
    {"dialog", "ask"},
    {"dialog", "confirm"},
    // file service
    {"fs", "exists"},
    {"fs", "mkdir"},
    {"fs", "read_dir"},
    {"fs", "read_file"},
    {"fs", "read_text_file"},
    {"fs", "read_text_file_lines"},
    {"fs", "read_text_file_lines_next"},
    {"fs", "write_text_file"},
    {"fs", "write_file"},
    {"fs", "scope-app-index"},
    {"fs", "scope-app-recursive"},
    // events
    {"event", "listen"},
    {"event", "unlisten"},
    {"event", "emit"},
    {"event", "emit_to"},
    // window queries
    {"window", "available_monitors"},
    {"window", "current_monitor"},
    {"window", "cursor_position"},
    {"window", "get_all_windows"},
    {"window", "inner_position"},
    {"window", "inner_size"},
    {"window", "outer_position"},
    {"window", "outer_size"},
    {"window", "is_always_on_top"},
    {"window", "is_closable"},
    {"window", "is_decorated"},
    {"window", "is_enabled"},
    {"window", "is_focused"},
    {"window", "is_fullscreen"},
    {"window", "is_maximizable"},
    {"window", "is_maximized"},
    {"window", "is_minimizable"},
    {"window", "is_minimized"},
    {"window", "is_resizable"},
    {"window", "is_visible"},
    {"window", "monitor_from_point"},
    {"window", "primary_monitor"},
    {"window", "scale_factor"},
    {"window", "theme"},
    {"window", "title"},
    {"window", "internal_toggle_maximize"},
    // web view
    {"webview", "get_all_webviews"},
    {"webview", "webview_position"},
    {"webview", "webview_size"},
    {"webview", "internal_toggle_devtools"},
    // paths
    {"path", "basename"},
    {"path", "dirname"},
    {"path", "extname"},
    {"path", "is_absolute"},
    {"path", "join"},
    {"path", "normalize"},
    {"path", "resolve"},
    {"path", "resolve_directory"},
    // images
    {"image", "new"},
    {"image", "from_bytes"},
    {"image", "from_path"},
    {"image", "rgba"},
    {"image", "size"},
    // menus
    {"menu", "new"},
    {"menu", "append"},
    {"menu", "prepend"},
    {"menu", "insert"},
    {"menu", "remove"},
    {"menu", "remove_at"},
    {"menu", "items"},
    {"menu", "get"},
    {"menu", "popup"},
    {"menu", "create_default"},
    {"menu", "set_as_app_menu"},
    {"menu", "set_as_window_menu"},
    {"menu", "set_as_windows_menu_for_nsapp"},
    {"menu", "set_as_help_menu_for_nsapp"},
    {"menu", "text"},
    {"menu", "set_text"},
    {"menu", "is_enabled"},
    {"menu", "set_enabled"},
    {"menu", "set_accelerator"},
    {"menu", "is_checked"},
    {"menu", "set_checked"},
    {"menu", "set_icon"},
    // tray
    {"tray", "new"},
    {"tray", "get_by_id"},
    {"tray", "remove_by_id"},
    {"tray", "set_icon"},
    {"tray", "set_icon_as_template"},
    {"tray", "set_menu"},
    {"tray", "set_show_menu_on_left_click"},
    {"tray", "set_temp_dir_path"},
    {"tray", "set_title"},
    {"tray", "set_tooltip"},
    {"tray", "set_visible"},
    // resources
    {"resources", "close"},
});

// Each of these keys is also in kGrants, so a request for it gets NotOnLinux rather than
// NotGranted.
constexpr auto kMeaninglessOnLinux = std::to_array<std::string_view>({
    "plugin:menu|set_as_windows_menu_for_nsapp",
    "plugin:menu|set_as_help_menu_for_nsapp",
    "plugin:tray|set_icon_as_template",
    "plugin:tray|set_show_menu_on_left_click",
});

// Also listed in kGrants, so requests for them are answered NamesNothing once the window and page
// checks pass.
constexpr auto kScopeEntries = std::to_array<std::string_view>({
    "plugin:fs|scope-app-index",
    "plugin:fs|scope-app-recursive",
});

}  // namespace

// The returned spans view static arrays and stay valid for the whole run.
std::span<const GrantRecord> grantRecords() {
  return kGrants;
}

std::span<const std::string_view> grantsMeaninglessOnLinux() {
  return kMeaninglessOnLinux;
}

std::string grantKey(std::string_view service, std::string_view operation) {
  // For example, ("fs", "read_file") gives "plugin:fs|read_file".
  std::string key = "plugin:";
  key.append(service).append("|").append(operation);
  return key;
}

GrantTable::GrantTable() {
  for (const auto& grant : kGrants) keys_.insert(grantKey(grant.service, grant.operation));
}

GrantDecision GrantTable::decide(std::string_view key, std::string_view window_label, bool local_page) const {
  // The checks run in a fixed order, so an unlisted key is answered NotGranted whichever window
  // asks. "plugin:fs|scope-app-index" from "main" on a local page ends at NamesNothing.
  if (!keys_.contains(std::string(key))) return GrantDecision::NotGranted;
  if (window_label != kMainWindow) return GrantDecision::WrongWindow;
  if (!local_page) return GrantDecision::NotLocal;
  if (std::ranges::find(kScopeEntries, key) != kScopeEntries.end()) return GrantDecision::NamesNothing;
  if (std::ranges::find(kMeaninglessOnLinux, key) != kMeaninglessOnLinux.end())
    return GrantDecision::NotOnLinux;
  return GrantDecision::Allowed;
}

std::string refusalText(GrantDecision decision, std::string_view key) {
  const std::string name(key);
  switch (decision) {
    // Allowed has no refusal and answers an empty text.
    case GrantDecision::Allowed: return {};
    case GrantDecision::NotGranted: return name + " not allowed: no grant for the window \"main\"";
    case GrantDecision::WrongWindow: return name + " not allowed: only the window \"main\" holds grants";
    case GrantDecision::NotLocal: return name + " not allowed: the page is not the application's own";
    case GrantDecision::NamesNothing: return name + " names no operation";
    case GrantDecision::NotOnLinux: return name + " is not available on Linux";
  }
  // Reached only for a value outside the listed decisions.
  return name + " not allowed";
}

}  // namespace korvel::host
