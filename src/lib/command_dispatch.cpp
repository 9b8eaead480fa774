#include "command_dispatch.hpp"

#include <cmath>
#include <limits>
#include <utility>
#include <variant>

namespace korvel::host {

namespace {

using nlohmann::json;

struct DecodeError {
  std::string message;
};

std::string describe(const json& value) {
  switch (value.type()) {
    case json::value_t::null: return "null";
    case json::value_t::boolean:
      return std::string("boolean `") + (value.get<bool>() ? "true" : "false") + "`";
    case json::value_t::string: return "string " + value.dump();
    case json::value_t::array: return "a sequence";
    case json::value_t::object: return "a map";
    case json::value_t::number_float: return "floating point `" + value.dump() + "`";
    case json::value_t::number_integer: return "integer `" + value.dump() + "`";
    case json::value_t::number_unsigned: return "integer `" + value.dump() + "`";
    default: return "a value";
  }
}

DecodeError typeError(const json& found, std::string_view expected) {
  return {"invalid type: " + describe(found) + ", expected " + std::string(expected)};
}

// Unsigned integers within `max`; floats (even integral ones) and negatives are refused.
std::optional<std::uint64_t> asUnsigned(const json& value, std::uint64_t max) {
  if (value.is_number_unsigned()) {
    const auto v = value.get<std::uint64_t>();
    if (v <= max) return v;
  } else if (value.is_number_integer()) {
    const auto v = value.get<std::int64_t>();
    if (v >= 0 && static_cast<std::uint64_t>(v) <= max) return static_cast<std::uint64_t>(v);
  }
  return std::nullopt;
}

std::variant<double, DecodeError> decodeF64(const json& value) {
  if (!value.is_number()) return typeError(value, "f64");
  return value.get<double>();
}

std::variant<std::uint64_t, DecodeError> decodeU64(const json& value) {
  if (auto v = asUnsigned(value, std::numeric_limits<std::uint64_t>::max())) return *v;
  if (value.is_number_integer())
    return DecodeError{"invalid value: integer `" + value.dump() + "`, expected u64"};
  return typeError(value, "u64");
}

std::variant<std::vector<double>, DecodeError> decodeF64List(const json& value) {
  if (!value.is_array()) return typeError(value, "a sequence of f64");
  std::vector<double> out;
  out.reserve(value.size());
  for (const auto& item : value) {
    if (!item.is_number()) return typeError(item, "f64");
    out.push_back(item.get<double>());
  }
  return out;
}

std::variant<std::vector<std::uint32_t>, DecodeError> decodeU32List(const json& value) {
  if (!value.is_array()) return typeError(value, "a sequence of u32");
  std::vector<std::uint32_t> out;
  out.reserve(value.size());
  for (const auto& item : value) {
    const auto v = asUnsigned(item, std::numeric_limits<std::uint32_t>::max());
    if (!v) {
      if (item.is_number_integer() || item.is_number_unsigned()) {
        return DecodeError{"invalid value: integer `" + item.dump() + "`, expected u32"};
      }
      return typeError(item, "u32");
    }
    out.push_back(static_cast<std::uint32_t>(*v));
  }
  return out;
}

std::variant<std::string, DecodeError> decodeString(const json& value) {
  if (!value.is_string()) return typeError(value, "a string");
  return value.get<std::string>();
}

// Reads the keys one by one; the first failure is kept and later keys are not read.
class ArgReader {
 public:
  ArgReader(std::string_view command, const json& args) : command_(command), args_(args) {}

  template <typename Decoder,
            typename Value = std::variant_alternative_t<0, std::invoke_result_t<Decoder, const json&>>>
  std::optional<Value> read(std::string_view key, Decoder decode) {
    if (error_) return std::nullopt;
    const json* found = nullptr;
    if (args_.is_object()) {
      const auto it = args_.find(key);
      if (it != args_.end()) found = &*it;
    }
    if (found == nullptr) {
      error_ = invalidArgsText(
          key, command_, "command " + std::string(command_) + " missing required key " + std::string(key));
      return std::nullopt;
    }
    auto decoded = decode(*found);
    if (auto* failed = std::get_if<DecodeError>(&decoded)) {
      error_ = invalidArgsText(key, command_, failed->message);
      return std::nullopt;
    }
    return std::optional<Value>(std::move(std::get<0>(decoded)));
  }

  const std::optional<std::string>& error() const { return error_; }

 private:
  std::string_view command_;
  const json& args_;
  std::optional<std::string> error_;
};

}  // namespace

std::string invalidArgsText(std::string_view key, std::string_view command, std::string_view message) {
  return "invalid args `" + std::string(key) + "` for command `" + std::string(command) +
         "`: " + std::string(message);
}

json solutionJson(std::span<const double> values) {
  json out = json::array();
  for (const double v : values) {
    if (std::isfinite(v)) {
      out.push_back(v);
    } else {
      out.push_back(nullptr);
    }
  }
  return out;
}

CommandDispatcher::CommandDispatcher(CommandBackends backends) : backends_(std::move(backends)) {}

std::optional<CommandReply> CommandDispatcher::invokeHandler(std::string_view name, const json& args) const {
  if (name == "check_gpu") {
    const GpuProbe probe = backends_.check_gpu();
    if (!probe.ok) return CommandReply::failure(probe.error);
    return CommandReply::success(probe.value);
  }
  if (name == "solve_gpu") {
    ArgReader reader(name, args);
    auto values = reader.read("values", decodeF64List);
    auto col_idx = reader.read("colIdx", decodeU32List);
    auto row_ptr = reader.read("rowPtr", decodeU32List);
    auto rhs = reader.read("rhs", decodeF64List);
    const auto n = reader.read("n", decodeU64);
    const auto max_iter = reader.read("maxIter", decodeU64);
    const auto tolerance = reader.read("tolerance", decodeF64);
    if (reader.error()) return CommandReply::failure(*reader.error());
    GpuSolution result = backends_.solve_gpu(*values, *col_idx, *row_ptr, *rhs, *n, *max_iter, *tolerance);
    // The decoded lists are large; release them before the answer is encoded.
    values.reset();
    col_idx.reset();
    row_ptr.reset();
    rhs.reset();
    if (!result.ok) return CommandReply::failure(result.error);
    return CommandReply::success(solutionJson(result.value));
  }
  if (name == "convert_dwg_to_dxf") {
    ArgReader reader(name, args);
    const auto path = reader.read("dwgPath", decodeString);
    if (reader.error()) return CommandReply::failure(*reader.error());
    ConversionResult result = backends_.convert_dwg_to_dxf(*path);
    if (!result.ok) return CommandReply::failure(result.error);
    return CommandReply::success(std::move(result.value));
  }
  return std::nullopt;
}

}  // namespace korvel::host
