#include "bridge_router.hpp"

#include <memory>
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

std::string string_field(const json& args, const char* key) {
  if (!args.is_object()) return {};
  const auto it = args.find(key);
  return it != args.end() && it->is_string() ? it->get<std::string>() : std::string{};
}

std::vector<DialogFilter> filters_from(const json& args) {
  std::vector<DialogFilter> filters;
  if (!args.is_object()) return filters;
  const auto it = args.find("filters");
  if (it == args.end() || !it->is_array()) return filters;
  for (const auto& item : *it) {
    if (!item.is_object()) continue;
    DialogFilter filter{string_field(item, "name"), {}};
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
std::string local_prefix() {
  return std::string(kAssetScheme) + "://" + std::string(kAssetHost) + "/";
}

bool same_key(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  unsigned char diff = 0;
  for (std::size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

}  // namespace

std::string reply_value(const json& value) {
  return dump(json{{"ok", true}, {"value", value}});
}

std::string reply_error(std::string_view text) {
  return dump(json{{"ok", false}, {"error", std::string(text)}});
}

bool BridgeRouter::is_local_page(std::string_view uri) {
  return uri.starts_with(local_prefix());
}

BridgeRouter::BridgeRouter(std::string run_key, const GrantTable& grants, FileService& files,
                           DialogService& dialogs, const CommandDispatcher& commands, ShellQueries queries)
    : run_key_(std::move(run_key)),
      grants_(grants),
      files_(files),
      dialogs_(dialogs),
      commands_(commands),
      queries_(std::move(queries)) {}

bool nested_deeper_than(std::string_view text, std::size_t limit) {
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
    once(reply_error("message failed: not enough memory to handle it"));
  } catch (const std::exception& error) {
    once(reply_error(std::string("message failed: ") + error.what()));
  }
}

void BridgeRouter::route(std::string_view message, const MessageOrigin& origin, const ReplySink& reply) {
  if (!origin.main_view || !is_local_page(origin.page_uri)) {
    reply(reply_error("message refused: it does not come from the application's own page"));
    return;
  }
  if (message.size() > kMaxBridgeMessageBytes) {
    reply(
        reply_error("message refused: larger than " + std::to_string(kMaxBridgeMessageBytes >> 20) + " MiB"));
    return;
  }
  // Parsing, copying and answering a value are recursive: a limit on nesting
  // keeps a hostile message from exhausting the stack.
  if (nested_deeper_than(message, kMaxBridgeNesting)) {
    reply(
        reply_error("message refused: nested deeper than " + std::to_string(kMaxBridgeNesting) + " levels"));
    return;
  }
  const json parsed = json::parse(message, nullptr, false);
  if (parsed.is_discarded() || !parsed.is_object()) {
    reply(reply_error("message refused: not a JSON object"));
    return;
  }
  const auto key = parsed.find("key");
  if (key == parsed.end() || !key->is_string() || !same_key(key->get_ref<const std::string&>(), run_key_)) {
    reply(reply_error("message refused: not sent by the application's bridge"));
    return;
  }
  const auto cmd = parsed.find("cmd");
  if (cmd == parsed.end() || !cmd->is_string()) {
    reply(reply_error("message refused: no command name"));
    return;
  }
  const std::string name = cmd->get<std::string>();
  const auto args_it = parsed.find("args");
  static const json kNoArgs = json::object();
  const json& args = args_it == parsed.end() || args_it->is_null() ? kNoArgs : *args_it;

  if (name.starts_with("plugin:")) {
    const GrantDecision decision = grants_.decide(name, origin.window_label, true);
    if (decision != GrantDecision::allowed) {
      reply(reply_error(refusal_text(decision, name)));
      return;
    }
    plugin_call(name, args, reply);
    return;
  }
  auto answer = commands_.invoke_handler(name, args);
  if (!answer) {
    reply(reply_error("Command " + name + " not found"));
    return;
  }
  reply(answer->ok ? reply_value(answer->value) : reply_error(answer->error));
}

void BridgeRouter::plugin_call(const std::string& key, const json& args, ReplySink reply) {
  const auto path_arg = [&]() { return string_field(args, "path"); };

  if (key == "plugin:dialog|open") {
    OpenDialogRequest request{string_field(args, "title"), filters_from(args)};
    dialogs_.open(request, [this, reply](std::optional<std::string> picked) {
      if (picked) files_.allow_read(*picked);
      reply(reply_value(picked ? json(*picked) : json(nullptr)));
    });
    return;
  }
  if (key == "plugin:dialog|save") {
    SaveDialogRequest request{string_field(args, "title"), string_field(args, "defaultPath"),
                              filters_from(args)};
    dialogs_.save(request, [this, reply](std::optional<std::string> picked) {
      if (picked) files_.allow_write(*picked);
      reply(reply_value(picked ? json(*picked) : json(nullptr)));
    });
    return;
  }
  if (key == "plugin:dialog|message") {
    dialogs_.message(string_field(args, "title"), string_field(args, "message"));
    reply(reply_value(nullptr));
    return;
  }
  if (key == "plugin:dialog|confirm" || key == "plugin:dialog|ask") {
    const bool yes_no = key == "plugin:dialog|ask";
    dialogs_.confirm(string_field(args, "title"), string_field(args, "message"), yes_no,
                     [reply](bool yes) { reply(reply_value(yes)); });
    return;
  }
  if (key == "plugin:fs|read_text_file" || key == "plugin:fs|read_file") {
    const FileResult result = files_.read_file(path_arg());
    reply(result.ok ? reply_value(base64_encode(result.data)) : reply_error(result.error));
    return;
  }
  if (key == "plugin:fs|write_text_file" || key == "plugin:fs|write_file") {
    const auto bytes = base64_decode(string_field(args, "data"));
    if (!bytes) {
      reply(reply_error(key + ": the data is not base64 text"));
      return;
    }
    const FileResult result = files_.write_file(path_arg(), *bytes);
    reply(result.ok ? reply_value(nullptr) : reply_error(result.error));
    return;
  }
  if (key == "plugin:fs|exists") {
    std::string error;
    const bool found = files_.exists(path_arg(), error);
    reply(error.empty() ? reply_value(found) : reply_error(error));
    return;
  }

  const auto& config = app_config();
  const auto answer_if = [&](const char* k, auto produce) {
    if (key != k) return false;
    reply(reply_value(produce()));
    return true;
  };
  const auto size_json = [](std::pair<int, int> size) {
    return json{{"width", size.first}, {"height", size.second}};
  };
  if (answer_if("plugin:app|version", [&] { return std::string(config.version); }) ||
      answer_if("plugin:app|name", [&] { return std::string(config.product_name); }) ||
      answer_if("plugin:app|identifier", [&] { return std::string(config.identifier); }) ||
      answer_if("plugin:app|shell_version", [&] { return queries_.shell_version; }) ||
      answer_if("plugin:window|title", [&] { return queries_.window_title(); }) ||
      answer_if("plugin:window|inner_size", [&] { return size_json(queries_.inner_size()); }) ||
      answer_if("plugin:window|outer_size", [&] { return size_json(queries_.outer_size()); }) ||
      answer_if("plugin:window|is_focused", [&] { return queries_.is_focused(); }) ||
      answer_if("plugin:window|is_maximized", [&] { return queries_.is_maximized(); }) ||
      answer_if("plugin:window|is_visible", [&] { return queries_.is_visible(); }) ||
      answer_if("plugin:window|scale_factor", [&] { return queries_.scale_factor(); })) {
    return;
  }
  reply(reply_error(key + " is granted but not provided by this desktop shell"));
}

}  // namespace korvel::host
