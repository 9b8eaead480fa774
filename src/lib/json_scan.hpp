// A first look at a JSON text without building it: whether it is well formed,
// how deep it nests, where each member of an object lies and how many elements
// an array holds. A message from the page is measured this way before any part
// of it is parsed, so that what its operation cannot use is refused unread.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace korvel::host {

enum class JsonKind { Object, Array, String, Number, Boolean, Null };

// One JSON value as it lies in a text.
struct JsonSlice {
  std::string_view text;
  JsonKind kind = JsonKind::Null;
  std::size_t elements = 0;  // of an array: its elements; of an object: its members
};

struct JsonMember {
  std::string_view key_text;  // the key as written, quotes and escapes included
  JsonSlice value;
};

enum class ScanFault {
  Malformed,  // not one well-formed JSON value
  TooDeep,    // arrays and objects nested deeper than allowed
};

// Checks that `text` is one JSON value (white space around it allowed), its
// strings well-formed UTF-8 with paired surrogate escapes, nested at most
// `max_depth` levels. When the value is an object and `members` is given, its
// first `max_members` members are kept there, in text order (the slice's
// `elements` says how many it has).
std::variant<JsonSlice, ScanFault> scanJson(std::string_view text, std::size_t max_depth,
                                            std::vector<JsonMember>* members = nullptr,
                                            std::size_t max_members = 0);

// The first `max_members` members of an object that scanJson accepted, in
// text order.
std::vector<JsonMember> membersOf(const JsonSlice& object, std::size_t max_members);

// The elements of an array that scanJson accepted, one at a time.
class JsonElements {
 public:
  explicit JsonElements(const JsonSlice& array);
  // The next element, or nothing after the last.
  std::optional<JsonSlice> next();

 private:
  std::string_view text_;
  std::size_t at_ = 0;
};

// A key's text decoded, when it is at most `max_bytes` long as written.
std::optional<std::string> decodedKey(std::string_view key_text, std::size_t max_bytes);

}  // namespace korvel::host
