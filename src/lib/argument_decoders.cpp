#include "argument_decoders.hpp"

#include <charconv>
#include <limits>
#include <optional>

#include <nlohmann/json.hpp>

#include "argument_record.hpp"

namespace korvel::host {

namespace {

using nlohmann::json;

// A refusal quotes the value it refuses only when it is this short.
constexpr std::size_t kQuotedValueBytes = 256;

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

// What a value is, quoted when it is short enough to quote.
std::string describe(const JsonSlice& value) {
  const std::string size = std::to_string(value.text.size());
  if (value.text.size() <= kQuotedValueBytes) {
    const json parsed = parsedSlice(value);
    if (!parsed.is_discarded()) return describe(parsed);
  }
  switch (value.kind) {
    case JsonKind::Object: return "a map";
    case JsonKind::Array: return "a sequence";
    case JsonKind::String: return "a string of " + size + " bytes";
    case JsonKind::Number: return "a number of " + size + " characters";
    default: return "a value";
  }
}

DecodeError typeError(const JsonSlice& found, std::string_view expected) {
  return {"invalid type: " + describe(found) + ", expected " + std::string(expected)};
}

DecodeError outOfRange(const JsonSlice& found, std::string_view expected) {
  std::string message = "invalid value: ";
  if (found.text.size() <= kQuotedValueBytes) {
    message.append("`").append(found.text).append("`");
  } else {
    message.append("a number of ").append(std::to_string(found.text.size())).append(" characters");
  }
  message.append(" is out of range, expected ").append(expected);
  return {message};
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

// An unsigned integer of the value's text, read as the JSON parser reads it.
Decoded<std::uint64_t> unsignedOf(const JsonSlice& value, std::uint64_t max, std::string_view expected) {
  if (value.kind != JsonKind::Number) return typeError(value, expected);
  const std::string_view text = value.text;
  // Plain digits, the common case: no parser needed.
  if (text.size() <= 19 && text.find_first_not_of("0123456789") == std::string_view::npos) {
    std::uint64_t v = 0;
    std::from_chars(text.data(), text.data() + text.size(), v);
    if (v <= max) return v;
    return DecodeError{"invalid value: integer `" + std::string(text) + "`, expected " +
                       std::string(expected)};
  }
  if (text.size() > kMaxNumberArgumentBytes)
    return DecodeError{argumentTooLargeText(text.size(), kMaxNumberArgumentBytes)};
  const json parsed = parsedSlice(value);
  if (parsed.is_discarded()) return outOfRange(value, expected);
  if (auto v = asUnsigned(parsed, max)) return *v;
  if (parsed.is_number_integer()) {
    return DecodeError{"invalid value: integer `" + parsed.dump() + "`, expected " + std::string(expected)};
  }
  return typeError(value, expected);
}

// A double of the value's text, read as the JSON parser reads it: integers
// through their exact value (so "-0" is 0), everything else correctly rounded.
Decoded<double> doubleOf(const JsonSlice& value) {
  if (value.kind != JsonKind::Number) return typeError(value, "f64");
  const std::string_view text = value.text;
  if (text == "-0") return 0.0;
  double v = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (error == std::errc{} && end == text.data() + text.size()) return v;
  // Beyond the range of a double: the parser's own reading decides (it takes
  // an underflow as 0 and refuses an overflow).
  if (text.size() > kMaxNumberArgumentBytes)
    return DecodeError{argumentTooLargeText(text.size(), kMaxNumberArgumentBytes)};
  const json parsed = parsedSlice(value);
  if (parsed.is_discarded()) return outOfRange(value, "f64");
  return parsed.get<double>();
}

DecodeError tooMany(std::size_t count, std::size_t max_elements) {
  return {std::to_string(count) + " values, more than the " + std::to_string(max_elements) +
          " this argument can hold"};
}

template <class T, class Item>
Decoded<std::vector<T>> listOf(const JsonSlice& value, std::size_t max_elements, std::string_view expected,
                               Item item) {
  if (value.kind != JsonKind::Array) return typeError(value, expected);
  if (value.elements > max_elements) return tooMany(value.elements, max_elements);
  std::vector<T> out;
  out.reserve(value.elements);
  JsonElements elements(value);
  while (const auto element = elements.next()) {
    auto decoded = item(*element);
    if (auto* failed = std::get_if<DecodeError>(&decoded)) return std::move(*failed);
    out.push_back(static_cast<T>(std::get<0>(decoded)));
  }
  return out;
}

}  // namespace

std::string argumentTooLargeText(std::size_t bytes, std::size_t max_bytes) {
  return std::to_string(bytes) + " bytes, more than the " + std::to_string(max_bytes) +
         " this argument can take";
}

Decoded<double> decodeF64(const JsonSlice& value) {
  return doubleOf(value);
}

Decoded<std::uint64_t> decodeU64(const JsonSlice& value) {
  return unsignedOf(value, std::numeric_limits<std::uint64_t>::max(), "u64");
}

Decoded<std::string> decodeString(const JsonSlice& value, std::size_t max_bytes) {
  if (value.text.size() > max_bytes) return DecodeError{argumentTooLargeText(value.text.size(), max_bytes)};
  if (value.kind != JsonKind::String) return typeError(value, "a string");
  const json parsed = parsedSlice(value);
  if (!parsed.is_string()) return typeError(value, "a string");
  return parsed.get<std::string>();
}

Decoded<std::vector<double>> decodeF64List(const JsonSlice& value, std::size_t max_elements) {
  return listOf<double>(value, max_elements, "a sequence of f64", doubleOf);
}

Decoded<std::vector<std::uint32_t>> decodeU32List(const JsonSlice& value, std::size_t max_elements) {
  return listOf<std::uint32_t>(value, max_elements, "a sequence of u32", [](const JsonSlice& item) {
    return unsignedOf(item, std::numeric_limits<std::uint32_t>::max(), "u32");
  });
}

}  // namespace korvel::host
