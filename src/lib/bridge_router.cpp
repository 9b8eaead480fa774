#include "bridge_router.hpp"

#include <array>
#include <memory>
#include <unordered_map>
#include <utility>

#include "app_config.hpp"
#include "base64.hpp"

namespace korvel::host {

namespace {

using nlohmann::json;

std::string dump(const json& value) {
  // Texts from outside (file names, converter output) may not be UTF-8;
  // they reach the page with bad bytes replaced, never as a failed answer.
  return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

std::string stringField(const json& args, const char* key) {
  if (!args.is_object()) return {};
  const auto it = args.find(key);
  return it != args.end() && it->is_string() ? it->get<std::string>() : std::string{};
}

std::vector<DialogFilter> filtersFrom(const json& args) {
  std::vector<DialogFilter> filters;
  if (!args.is_object()) return filters;
  const auto it = args.find("filters");
  if (it == args.end() || !it->is_array()) return filters;
  for (const auto& item : *it) {
    if (!item.is_object()) continue;
    DialogFilter filter{stringField(item, "name"), {}};
    if (const auto ext = item.find("extensions"); ext != item.end() && ext->is_array()) {
      for (const auto& e : *ext) {
        if (e.is_string()) filter.extensions.push_back(e.get<std::string>());
      }
    }
    filters.push_back(std::move(filter));
  }
  return filters;
}

// Keys run from the page's own address, e.g. "korvel://app/index.html".
std::string localPrefix() {
  return std::string(kAssetScheme) + "://" + std::string(kAssetHost) + "/";
}

bool sameKey(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  unsigned char diff = 0;
  for (std::size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

// ---- the shell operations the page may call -----------------------------------

std::string pathArg(const json& args) {
  return stringField(args, "path");
}

json sizeJson(std::pair<int, int> size) {
  return json{{"width", size.first}, {"height", size.second}};
}

void dialogOpen(PluginContext& context, const PluginCall& call) {
  OpenDialogRequest request{stringField(call.args, "title"), filtersFrom(call.args)};
  context.dialogs.open(request,
                       [&files = context.files, reply = call.reply](std::optional<std::string> picked) {
                         if (picked) files.allowRead(*picked);
                         reply(replyValue(picked ? json(*picked) : json(nullptr)));
                       });
}

void dialogSave(PluginContext& context, const PluginCall& call) {
  SaveDialogRequest request{stringField(call.args, "title"), stringField(call.args, "defaultPath"),
                            filtersFrom(call.args)};
  context.dialogs.save(request,
                       [&files = context.files, reply = call.reply](std::optional<std::string> picked) {
                         if (picked) files.allowWrite(*picked);
                         reply(replyValue(picked ? json(*picked) : json(nullptr)));
                       });
}

void dialogMessage(PluginContext& context, const PluginCall& call) {
  context.dialogs.message(stringField(call.args, "title"), stringField(call.args, "message"));
  call.reply(replyValue(nullptr));
}

// "confirm" answers OK/Cancel, "ask" Yes/No.
template <bool YesNo>
void dialogConfirm(PluginContext& context, const PluginCall& call) {
  context.dialogs.confirm(stringField(call.args, "title"), stringField(call.args, "message"), YesNo,
                          [reply = call.reply](bool yes) { reply(replyValue(yes)); });
}

void fsRead(PluginContext& context, const PluginCall& call) {
  const FileResult result = context.files.readFile(pathArg(call.args));
  call.reply(result.ok ? replyValue(base64Encode(result.value)) : replyError(result.error));
}

void fsWrite(PluginContext& context, const PluginCall& call) {
  const auto bytes = base64Decode(stringField(call.args, "data"));
  if (!bytes) {
    call.reply(replyError(call.key + ": the data is not base64 text"));
    return;
  }
  const FileResult result = context.files.writeFile(pathArg(call.args), *bytes);
  call.reply(result.ok ? replyValue(nullptr) : replyError(result.error));
}

void fsExists(PluginContext& context, const PluginCall& call) {
  std::string error;
  const bool found = context.files.exists(pathArg(call.args), error);
  call.reply(error.empty() ? replyValue(found) : replyError(error));
}

// An operation that only reports a value.
template <auto Produce>
void answer(PluginContext& context, const PluginCall& call) {
  call.reply(replyValue(Produce(context)));
}

// The operations this shell provides, keyed like the grants; a granted key
// missing here is refused as not provided.
constexpr auto kPluginOperations = std::to_array<PluginOperation>({
    {"dialog", "open", dialogOpen},
    {"dialog", "save", dialogSave},
    {"dialog", "message", dialogMessage},
    {"dialog", "confirm", dialogConfirm<false>},
    {"dialog", "ask", dialogConfirm<true>},
    {"fs", "read_text_file", fsRead},
    {"fs", "read_file", fsRead},
    {"fs", "write_text_file", fsWrite},
    {"fs", "write_file", fsWrite},
    {"fs", "exists", fsExists},
    {"app", "version", answer<[](PluginContext&) { return std::string(appConfig().version); }>},
    {"app", "name", answer<[](PluginContext&) { return std::string(appConfig().product_name); }>},
    {"app", "identifier", answer<[](PluginContext&) { return std::string(appConfig().identifier); }>},
    {"app", "shell_version", answer<[](PluginContext& c) { return c.queries.shell_version; }>},
    {"window", "title", answer<[](PluginContext& c) { return c.queries.window_title(); }>},
    {"window", "inner_size", answer<[](PluginContext& c) { return sizeJson(c.queries.inner_size()); }>},
    {"window", "outer_size", answer<[](PluginContext& c) { return sizeJson(c.queries.outer_size()); }>},
    {"window", "is_focused", answer<[](PluginContext& c) { return c.queries.is_focused(); }>},
    {"window", "is_maximized", answer<[](PluginContext& c) { return c.queries.is_maximized(); }>},
    {"window", "is_visible", answer<[](PluginContext& c) { return c.queries.is_visible(); }>},
    {"window", "scale_factor", answer<[](PluginContext& c) { return c.queries.scale_factor(); }>},
});

}  // namespace

std::span<const PluginOperation> pluginOperations() {
  return kPluginOperations;
}

std::string replyValue(const json& value) {
  return dump(json{{"ok", true}, {"value", value}});
}

std::string replyError(std::string_view text) {
  return dump(json{{"ok", false}, {"error", std::string(text)}});
}

bool BridgeRouter::isLocalPage(std::string_view uri) {
  return uri.starts_with(localPrefix());
}

BridgeRouter::BridgeRouter(std::string run_key, const GrantTable& grants, FileService& files,
                           DialogService& dialogs, const CommandDispatcher& commands, ShellQueries queries)
    : run_key_(std::move(run_key)),
      grants_(grants),
      files_(files),
      dialogs_(dialogs),
      commands_(commands),
      queries_(std::move(queries)) {}

bool nestedDeeperThan(std::string_view text, std::size_t limit) {
  std::size_t depth = 0;
  bool in_string = false, escaped = false;
  for (const char c : text) {
    if (in_string) {
      if (escaped)
        escaped = false;
      else if (c == '\\')
        escaped = true;
      else if (c == '"')
        in_string = false;
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      if (++depth > limit) return true;
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return false;
}

void BridgeRouter::handle(std::string_view message, const MessageOrigin& origin, ReplySink reply) {
  // Whatever goes wrong below (memory above all), the page gets one answer
  // and the window keeps running.
  auto answered = std::make_shared<bool>(false);
  ReplySink once = [answered, reply = std::move(reply)](std::string text) {
    if (*answered) return;
    *answered = true;
    reply(std::move(text));
  };
  try {
    route(message, origin, once);
  } catch (const std::bad_alloc&) {
    once(replyError("message failed: not enough memory to handle it"));
  } catch (const std::exception& error) {
    once(replyError(std::string("message failed: ") + error.what()));
  }
}

void BridgeRouter::route(std::string_view message, const MessageOrigin& origin, const ReplySink& reply) {
  if (!origin.main_view || !isLocalPage(origin.page_uri)) {
    reply(replyError("message refused: it does not come from the application's own page"));
    return;
  }
  if (message.size() > kMaxBridgeMessageBytes) {
    reply(
        replyError("message refused: larger than " + std::to_string(kMaxBridgeMessageBytes >> 20) + " MiB"));
    return;
  }
  // Parsing, copying and answering a value are recursive: a limit on nesting
  // keeps a hostile message from exhausting the stack.
  if (nestedDeeperThan(message, kMaxBridgeNesting)) {
    reply(replyError("message refused: nested deeper than " + std::to_string(kMaxBridgeNesting) + " levels"));
    return;
  }
  const json parsed = json::parse(message, nullptr, false);
  if (parsed.is_discarded() || !parsed.is_object()) {
    reply(replyError("message refused: not a JSON object"));
    return;
  }
  const auto key = parsed.find("key");
  if (key == parsed.end() || !key->is_string() || !sameKey(key->get_ref<const std::string&>(), run_key_)) {
    reply(replyError("message refused: not sent by the application's bridge"));
    return;
  }
  const auto cmd = parsed.find("cmd");
  if (cmd == parsed.end() || !cmd->is_string()) {
    reply(replyError("message refused: no command name"));
    return;
  }
  const std::string name = cmd->get<std::string>();
  const auto args_it = parsed.find("args");
  static const json kNoArgs = json::object();
  const json& args = args_it == parsed.end() || args_it->is_null() ? kNoArgs : *args_it;

  if (name.starts_with("plugin:")) {
    const GrantDecision decision = grants_.decide(name, origin.window_label, true);
    if (decision != GrantDecision::Allowed) {
      reply(replyError(refusalText(decision, name)));
      return;
    }
    pluginCall(name, args, reply);
    return;
  }
  auto answer = commands_.invokeHandler(name, args);
  if (!answer) {
    reply(replyError("Command " + name + " not found"));
    return;
  }
  reply(answer->ok ? replyValue(answer->value) : replyError(answer->error));
}

void BridgeRouter::pluginCall(const std::string& key, const json& args, ReplySink reply) {
  static const std::unordered_map<std::string, PluginHandler> kHandlers = [] {
    std::unordered_map<std::string, PluginHandler> table;
    for (const PluginOperation& op : kPluginOperations)
      table.emplace(grantKey(op.service, op.operation), op.handler);
    return table;
  }();
  const auto found = kHandlers.find(key);
  if (found == kHandlers.end()) {
    reply(replyError(key + " is granted but not provided by this desktop shell"));
    return;
  }
  PluginContext context{files_, dialogs_, queries_};
  found->second(context, PluginCall{key, args, reply});
}

}  // namespace korvel::host
