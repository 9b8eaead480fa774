// Turns one message from the page's bridge into a call and its answer:
// checks where the message came from and the run's key, then runs either a
// granted shell operation (dialogs, files, queries) or one of the program's
// own commands. Every message is answered exactly once.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "command_dispatch.hpp"
#include "command_runner.hpp"
#include "dialog_service.hpp"
#include "file_service.hpp"
#include "grants.hpp"

namespace korvel::host {

// A message above this size is refused unread. A GPU solve of the largest
// system the device takes would be far bigger; anything near this is a fault.
// Below it, each argument is measured against what its operation can use
// before it is parsed (see argumentBytesLimit and the command decoders).
inline constexpr std::size_t kMaxBridgeMessageBytes = std::size_t{512} << 20;

// The longest command name the page sends is some twenty bytes.
inline constexpr std::size_t kMaxCommandNameBytes = 256;

// Deeper nesting of arrays and objects is refused before the message is
// parsed: the page's own calls nest a few levels, and parsing, copying and
// answering a value recurse once per level.
inline constexpr std::size_t kMaxBridgeNesting = 64;

// Whether the JSON text nests arrays and objects more than `limit` levels
// (brackets inside strings do not count).
bool nestedDeeperThan(std::string_view json_text, std::size_t limit);

// Where a message came from, as the web view reports it.
struct MessageOrigin {
  bool main_view = false;    // delivered by the window's own web view
  std::string page_uri;      // the address that view shows
  std::string window_label;  // the label of the window holding the view
};

// What the operations of the window and application services can ask of the shell.
struct ShellQueries {
  std::function<std::string()> window_title;
  std::function<std::pair<int, int>()> inner_size;
  std::function<std::pair<int, int>()> outer_size;
  std::function<bool()> is_focused;
  std::function<bool()> is_maximized;
  std::function<bool()> is_visible;
  std::function<double()> scale_factor;
  std::string shell_version;
};

// The answer handed back to the page: {"ok":true,"value":...} or {"ok":false,"error":"..."}.
using ReplySink = std::function<void(std::string reply_json)>;

// What a shell operation works with, and the call it answers.
struct PluginContext {
  FileService& files;
  DialogService& dialogs;
  const ShellQueries& queries;
};

struct PluginCall {
  const std::string& key;  // the grant key, e.g. "plugin:dialog|open"
  const nlohmann::json& args;
  const ReplySink& reply;  // called exactly once, now or from a dialog's callback (copy it to keep it)
};

using PluginHandler = void (*)(PluginContext& context, const PluginCall& call);

// One operation of a service, named as its grant is (see grants.hpp), and the
// arguments it reads; no other argument is parsed.
struct PluginOperation {
  std::string_view service;
  std::string_view operation;
  PluginHandler handler;
  std::array<std::string_view, 3> arguments{};
};

// The longest JSON text a shell operation's argument of this name can use:
// a path is short, a file's data has the file limit, a message box's text
// is long but bounded. Zero for a name no operation reads.
std::size_t argumentBytesLimit(std::string_view name);

// Every operation this shell provides; each has a grant of the same key.
std::span<const PluginOperation> pluginOperations();

class BridgeRouter {
 public:
  // The program's own commands run on `runner`'s thread and are answered
  // from there; without a runner they run here, before handle() returns.
  BridgeRouter(std::string run_key, const GrantTable& grants, FileService& files, DialogService& dialogs,
               const CommandDispatcher& commands, ShellQueries queries, CommandRunner* runner = nullptr);

  void handle(std::string message, const MessageOrigin& origin, ReplySink reply);

  // Whether an address is the application's own page (our scheme and host).
  static bool isLocalPage(std::string_view uri);

 private:
  void route(std::string message, const MessageOrigin& origin, const ReplySink& reply);
  void pluginCall(const std::string& key, const ArgumentRecord& args, const ReplySink& reply);
  void commandCall(const std::string& name, const ArgumentRecord& args, const ReplySink& reply);

  std::string run_key_;
  const GrantTable& grants_;
  FileService& files_;
  DialogService& dialogs_;
  const CommandDispatcher& commands_;
  ShellQueries queries_;
  CommandRunner* runner_;
};

std::string replyValue(const nlohmann::json& value);
std::string replyError(std::string_view text);

}  // namespace korvel::host
