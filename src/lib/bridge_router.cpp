/*
 * Routes messages that the web page sends through its bridge. `handle` wraps `route` so that the
 * page gets at most one reply, even when an exception is thrown. `route` checks the origin, the
 * size and the nesting depth, then scans the message without parsing it. It matches the run key,
 * reads the command name and builds an ArgumentRecord. Names starting with "plugin:" pass the
 * grant table and reach `pluginCall`, which dispatches through the table of shell operations.
 * Other names go to `commandCall`, which runs the command's job on the runner when there is one.
 * Every reply is a JSON object with "ok" and either "value" or "error".
 */
#include "bridge_router.hpp"

#include <array>
#include <memory>
#include <unordered_map>
#include <utility>

#include "app_config.hpp"
#include "argument_decoders.hpp"
#include "base64.hpp"
#include "safe_open.hpp"

namespace korvel::host {

namespace {

using nlohmann::json;

std::string dump(const json& value) {
  // Texts from outside (file names, converter output) may not be UTF-8;
  // they reach the page with bad bytes replaced, never as a failed answer.
  return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

// A missing or non-string member, or arguments that are not an object, give an empty string, so
// the handlers receive "" rather than an error.
std::string stringField(const json& args, const char* key) {
  if (!args.is_object()) return {};
  const auto it = args.find(key);
  return it != args.end() && it->is_string() ? it->get<std::string>() : std::string{};
}

// Items that are not objects are skipped, and extensions that are not strings are dropped, so a
// malformed filter list shrinks instead of failing.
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

// A length mismatch returns at once. Otherwise every byte is visited and differences are OR-ed
// together with no early exit, so the time taken depends only on the length.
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

// `&files = context.files` binds to the FileService itself, not to the short-lived context, and
// `reply` is copied. This lets the callback run after `pluginCall` has returned. A picked path is
// allowed for reading before the page gets it, and a cancelled dialog answers null.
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
  // The answer is sent straight after `message` is called and does not wait for the dialog to
  // close.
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

void fsReadText(PluginContext& context, const PluginCall& call) {
  // The text read is also answered as base64, the same as the binary read.
  const FileResult result = context.files.readTextFile(pathArg(call.args));
  call.reply(result.ok ? replyValue(base64Encode(result.value)) : replyError(result.error));
}

void fsWrite(PluginContext& context, const PluginCall& call) {
  // A missing "data" member gives "", which decodes to zero bytes.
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
  // `exists` reports failure through `error`, and `found` is used only when `error` stays empty.
  const bool found = context.files.exists(pathArg(call.args), error);
  call.reply(error.empty() ? replyValue(found) : replyError(error));
}

// An operation that only reports a value.
template <auto Produce>
void answer(PluginContext& context, const PluginCall& call) {
  // `Produce` is a lambda given as a template argument, so each table entry gets its own function
  // that has no state.
  call.reply(replyValue(Produce(context)));
}

// The operations this shell provides, keyed like the grants; a granted key
// missing here is refused as not provided.
constexpr auto kPluginOperations = std::to_array<PluginOperation>({
    {"dialog", "open", dialogOpen, {"title", "filters"}},
    {"dialog", "save", dialogSave, {"title", "defaultPath", "filters"}},
    {"dialog", "message", dialogMessage, {"title", "message"}},
    {"dialog", "confirm", dialogConfirm<false>, {"title", "message"}},
    {"dialog", "ask", dialogConfirm<true>, {"title", "message"}},
    {"fs", "read_text_file", fsReadText, {"path"}},
    {"fs", "read_file", fsRead, {"path"}},
    {"fs", "write_text_file", fsWrite, {"path", "data"}},
    {"fs", "write_file", fsWrite, {"path", "data"}},
    {"fs", "exists", fsExists, {"path"}},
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

// A key is 64 hexadecimal digits; a longer text is no key of ours.
constexpr std::size_t kMaxKeyBytes = 1024;
// The bridge sends three members: the key, the command name, the arguments.
constexpr std::size_t kMaxMessageMembers = 16;

// The reply of a call whose handling threw: memory above all.
template <class Handle>
std::string guarded(Handle handle) {
  // `bad_alloc` is caught before `std::exception` because it derives from it; in the other order
  // the memory branch could not be reached.
  try {
    return handle();
  } catch (const std::bad_alloc&) {
    return replyError("message failed: not enough memory to handle it");
  } catch (const std::exception& error) {
    return replyError(std::string("message failed: ") + error.what());
  }
}

// A top-level member of a message, its key decoded; the last of a name counts.
const JsonSlice* memberNamed(const std::vector<JsonMember>& members, std::string_view name) {
  for (auto it = members.rbegin(); it != members.rend(); ++it) {
    // An optional that holds nothing compares unequal to any name, so a key that cannot be decoded
    // matches nothing.
    if (decodedKey(it->key_text, kMaxArgumentKeyBytes) == name) return &it->value;
  }
  return nullptr;
}

}  // namespace

std::span<const PluginOperation> pluginOperations() {
  return kPluginOperations;
}

// Names not listed get 0. Every JSON value takes at least one byte, so any such argument would be
// refused as too large.
std::size_t argumentBytesLimit(std::string_view name) {
  if (name == "path" || name == "defaultPath") return kMaxPathArgumentBytes;
  if (name == "title") return std::size_t{16} << 10;
  if (name == "filters") return std::size_t{64} << 10;
  if (name == "message") return std::size_t{1} << 20;
  // Base64 text of the largest file the host reads back, with its quotes.
  if (name == "data") return (kMaxReadBytes + 2) / 3 * 4 + 2;
  return 0;
}

std::string replyValue(const json& value) {
  return dump(json{{"ok", true}, {"value", value}});
}

std::string replyError(std::string_view text) {
  return dump(json{{"ok", false}, {"error", std::string(text)}});
}

bool BridgeRouter::isLocalPage(std::string_view uri) {
  // The prefix ends with "/", so a host that only begins with the asset host's name does not
  // match.
  return uri.starts_with(localPrefix());
}

BridgeRouter::BridgeRouter(std::string run_key, const GrantTable& grants, FileService& files,
                           DialogService& dialogs, const CommandDispatcher& commands, ShellQueries queries,
                           CommandRunner* runner)
    : run_key_(std::move(run_key)),
      grants_(grants),
      files_(files),
      dialogs_(dialogs),
      commands_(commands),
      queries_(std::move(queries)),
      runner_(runner) {}

// This is a cheap pass before any parsing. It counts open brackets outside strings, steps over
// each escaped character, ignores closers at depth zero and returns as soon as the depth passes
// `limit`. It does not check that the JSON is valid; the scan does that later.
bool nestedDeeperThan(std::string_view text, std::size_t limit) {
  std::size_t depth = 0;
  const char* p = text.data();
  const char* const end = p + text.size();
  while (p != end) {
    const char c = *p++;
    if (c == '"') {
      // A text, skipped whole: its brackets do not count.
      while (p != end) {
        const char d = *p++;
        if (d == '\\') {
          if (p != end) ++p;
        } else if (d == '"') {
          break;
        }
      }
    } else if (c == '[' || c == '{') {
      if (++depth > limit) return true;
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return false;
}

void BridgeRouter::handle(std::string message, const MessageOrigin& origin, ReplySink reply) {
  // Whatever goes wrong below (memory above all), the page gets one answer
  // and the window keeps running.
  auto answered = std::make_shared<bool>(false);
  // The flag sits behind a shared pointer because the sink is copied into dialog callbacks and the
  // runner, and all the copies must share it.
  ReplySink once = [answered, reply = std::move(reply)](std::string text) {
    if (*answered) return;
    *answered = true;
    reply(std::move(text));
  };
  const std::string failed = guarded([&] {
    route(std::move(message), origin, once);
    return std::string();
  });
  // If `route` replied and then threw, the error text is swallowed by `once`, so the page never
  // gets a second answer.
  if (!failed.empty()) once(failed);
}

void BridgeRouter::route(std::string message, const MessageOrigin& origin, const ReplySink& reply) {
  // The origin is checked first, so nothing in a foreign message is looked at.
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
  // Measured, not parsed: every part is parsed later only if its operation
  // uses it and it is no longer than that operation can use.
  const auto text = std::make_shared<const std::string>(std::move(message));
  std::vector<JsonMember> members;
  const auto scanned = scanJson(*text, kMaxBridgeNesting, &members, kMaxMessageMembers);
  const auto* whole = std::get_if<JsonSlice>(&scanned);
  if (whole == nullptr || whole->kind != JsonKind::Object) {
    reply(replyError("message refused: not a JSON object"));
    return;
  }
  // A message with more members than the scan keeps is refused outright, rather than read with
  // some members missing.
  if (whole->elements > kMaxMessageMembers) {
    reply(replyError("message refused: more than " + std::to_string(kMaxMessageMembers) + " members"));
    return;
  }
  const JsonSlice* key = memberNamed(members, "key");
  // The key's length is checked before it is parsed, so an oversized key is never decoded.
  const bool keyed = key != nullptr && key->kind == JsonKind::String && key->text.size() <= kMaxKeyBytes;
  const nlohmann::json key_value = keyed ? parsedSlice(*key) : nlohmann::json();
  // The comparison does not stop at the first differing byte.
  if (!key_value.is_string() || !sameKey(key_value.get_ref<const std::string&>(), run_key_)) {
    reply(replyError("message refused: not sent by the application's bridge"));
    return;
  }
  const JsonSlice* cmd = memberNamed(members, "cmd");
  if (cmd == nullptr || cmd->kind != JsonKind::String) {
    reply(replyError("message refused: no command name"));
    return;
  }
  if (cmd->text.size() > kMaxCommandNameBytes) {
    reply(replyError("message refused: the command name is longer than " +
                     std::to_string(kMaxCommandNameBytes) + " bytes"));
    return;
  }
  // The kind was checked to be String, so the parsed value is a string.
  const std::string name = parsedSlice(*cmd).get<std::string>();
  const JsonSlice* args_slice = memberNamed(members, "args");
  // Only an object is counted here; arguments of any other kind make an empty-membered record.
  if (args_slice != nullptr && args_slice->kind == JsonKind::Object && args_slice->elements > kMaxArguments) {
    reply(replyError("message refused: more than " + std::to_string(kMaxArguments) + " arguments"));
    return;
  }
  // Missing "args" gives the empty record, and every lookup on it finds nothing.
  const ArgumentRecord args = args_slice ? ArgumentRecord(text, *args_slice) : ArgumentRecord();

  if (name.starts_with("plugin:")) {
    const GrantDecision decision = grants_.decide(name, origin.window_label, true);
    if (decision != GrantDecision::Allowed) {
      reply(replyError(refusalText(decision, name)));
      return;
    }
    pluginCall(name, args, reply);
    return;
  }
  commandCall(name, args, reply);
}

void BridgeRouter::commandCall(const std::string& name, const ArgumentRecord& args, const ReplySink& reply) {
  // No job means no handler is registered under `name`.
  auto job = commands_.invokeHandler(name, args);
  if (!job) {
    reply(replyError("Command " + name + " not found"));
    return;
  }
  // The answer is encoded where the command ran: a solution can be large.
  CommandRunner::Work work = [job = std::move(*job)](const std::stop_token& stop) {
    return guarded([&] {
      const CommandReply answer = job(stop);
      return answer.ok ? replyValue(answer.value) : replyError(answer.error);
    });
  };
  if (runner_ != nullptr) {
    runner_->submit(std::move(work), reply);
  } else {
    // Without a runner the work runs on this thread, with a default stop token on which stop is
    // never requested.
    reply(work({}));
  }
}

void BridgeRouter::pluginCall(const std::string& key, const ArgumentRecord& args, const ReplySink& reply) {
  // The table is built on first use, keyed by the same `grantKey` form that grants use. Its
  // pointers stay valid because they point into the constant array.
  static const std::unordered_map<std::string, const PluginOperation*> kOperations = [] {
    std::unordered_map<std::string, const PluginOperation*> table;
    for (const PluginOperation& op : kPluginOperations)
      table.emplace(grantKey(op.service, op.operation), &op);
    return table;
  }();
  const auto found = kOperations.find(key);
  if (found == kOperations.end()) {
    reply(replyError(key + " is granted but not provided by this desktop shell"));
    return;
  }
  // Only the arguments the operation reads are parsed, each once measured.
  json used = json::object();
  for (const std::string_view argument : found->second->arguments) {
    // An empty name marks an unused slot in the operation's argument list.
    if (argument.empty()) continue;
    const JsonSlice* value = args.find(argument);
    if (value == nullptr) continue;
    const std::size_t limit = argumentBytesLimit(argument);
    // The measured length is that of the raw JSON text, so it includes a string's quotes and
    // escapes.
    if (value->text.size() > limit) {
      reply(replyError(invalidArgsText(argument, key, argumentTooLargeText(value->text.size(), limit))));
      return;
    }
    json parsed = parsedSlice(*value);
    // A value the parser refuses is left out, so the handler sees that argument as absent.
    if (!parsed.is_discarded()) used[std::string(argument)] = std::move(parsed);
  }
  // The context holds references to the router's services and is rebuilt for each call.
  PluginContext context{files_, dialogs_, queries_};
  found->second->handler(context, PluginCall{key, used, reply});
}

}  // namespace korvel::host
