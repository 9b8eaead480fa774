/*
 * Checks JSON text in one forward pass without building any values. A Scanner walks a string_view
 * with a position, records each value as a JsonSlice that points into the text, counts array
 * elements and object members, and keeps only as many object members as were asked for. scanJson
 * is the entry point that enforces the depth limit and the whole-text rule. membersOf and
 * JsonElements rescan slices that scanJson accepted, starting just after the opening bracket, with
 * no depth limit, and stop quietly at anything unexpected. Slices and keys point into the caller's
 * text, so that text must outlive them.
 */
#include "json_scan.hpp"

#include <algorithm>
#include <limits>

#include <nlohmann/json.hpp>

#include "utf8.hpp"

namespace korvel::host {

namespace {

// Only these four bytes count as JSON white space; form feed and vertical tab do not.
bool isSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Walks one value at a time; each container costs one level of recursion,
// and `max_depth` bounds the levels.
class Scanner {
 public:
  // `at` lets a rescan start inside a slice, for example at 1, just after its opening bracket.
  Scanner(std::string_view text, std::size_t max_depth, std::size_t at = 0)
      : text_(text), max_depth_(max_depth), at_(at) {}

  std::size_t at() const { return at_; }
  bool atEnd() const { return at_ >= text_.size(); }
  // At the end of the text, '\0' matches no case in value, so the number path fails there and the
  // text counts as malformed.
  char peek() const { return atEnd() ? '\0' : text_[at_]; }
  void skipSpace() {
    while (at_ < text_.size() && isSpace(text_[at_])) ++at_;
  }
  bool take(char c) {
    if (peek() != c) return false;
    ++at_;
    return true;
  }
  const std::optional<ScanFault>& fault() const { return fault_; }

  // The value starting here (no white space before it); an object's first
  // members go to `members`, up to `max_members`.
  bool value(std::size_t depth, JsonSlice& out, std::vector<JsonMember>* members = nullptr,
             std::size_t max_members = 0) {
    // start is kept so that the slice covers exactly the value's bytes. For example, for `[1, 2]`
    // the text is all six bytes and elements is 2.
    const std::size_t start = at_;
    bool ok = false;
    // The first byte picks the kind. Anything not matched is tried as a number, so a stray letter
    // fails there.
    switch (peek()) {
      case '{':
        out.kind = JsonKind::Object;
        ok = container(depth, '}', out.elements, members, max_members);
        break;
      case '[':
        out.kind = JsonKind::Array;
        ok = container(depth, ']', out.elements, nullptr, 0);
        break;
      case '"':
        out.kind = JsonKind::String;
        ok = string();
        break;
      case 't':
        out.kind = JsonKind::Boolean;
        // word checks only these bytes, so `truex` passes here and then fails on the byte that
        // follows.
        ok = word("true");
        break;
      case 'f':
        out.kind = JsonKind::Boolean;
        ok = word("false");
        break;
      case 'n':
        out.kind = JsonKind::Null;
        ok = word("null");
        break;
      default:
        out.kind = JsonKind::Number;
        ok = number();
        break;
    }
    // fail keeps the first fault, so a TooDeep already recorded by a nested container is not
    // replaced by Malformed while unwinding.
    if (!ok) return fail(ScanFault::Malformed);
    out.text = text_.substr(start, at_ - start);
    return true;
  }

  // A member's key, colon and value; the key must come next.
  bool member(std::size_t depth, JsonMember& out) {
    const std::size_t key_start = at_;
    // Keys get the same string check as values, so a bad escape or bad UTF-8 in a key is
    // malformed.
    if (peek() != '"' || !string()) return fail(ScanFault::Malformed);
    out.key_text = text_.substr(key_start, at_ - key_start);
    skipSpace();
    if (!take(':')) return fail(ScanFault::Malformed);
    skipSpace();
    return value(depth, out.value);
  }

 private:
  bool fail(ScanFault fault) {
    if (!fault_) fault_ = fault;
    return false;
  }

  // depth is the level of the container being entered. With max_depth 2, `[[1]]` passes and
  // `[[[1]]]` is TooDeep; max_depth 0 refuses even `[]`.
  bool container(std::size_t depth, char close, std::size_t& count, std::vector<JsonMember>* members,
                 std::size_t max_members) {
    if (depth + 1 > max_depth_) return fail(ScanFault::TooDeep);
    ++at_;
    skipSpace();
    // An empty container closes at once. A comma right after the bracket fails below, because no
    // value starts there.
    if (take(close)) return true;
    for (;;) {
      // In arrays, numbers each followed by a comma are skimmed first. The run stops before the
      // last one, so the element that ends the run always goes through value below. For example,
      // `[1,2,3]` counts 1 and 2 here and 3 below.
      if (close == ']') {
        numberRun(count);
        skipSpace();
      }
      if (close == '}') {
        JsonMember found;
        if (!member(depth + 1, found)) return false;
        // Members past max_members are still checked and counted but not kept.
        if (members && members->size() < max_members) members->push_back(found);
      } else {
        JsonSlice element;
        if (!value(depth + 1, element)) return false;
      }
      ++count;
      skipSpace();
      if (take(',')) {
        skipSpace();
        continue;
      }
      // Only a comma or the closing bracket may follow an element. A trailing comma fails, because
      // the next pass needs a value.
      return take(close) || fail(ScanFault::Malformed);
    }
  }

  bool string() {
    // Starts on the opening quote and ends just past the closing one. Escapes are stepped over in
    // place, so the UTF-8 check covers them as written; that check runs once and only if some byte
    // had its top bit set.
    const std::size_t content = ++at_;
    const char* const begin = text_.data();
    const char* const end = begin + text_.size();
    unsigned char seen = 0;  // every byte or-ed: its top bit tells of bytes beyond ASCII
    for (;;) {
      // Plain characters in one tight loop: most of a long text is these.
      const char* p = begin + at_;
      while (p != end) {
        const auto c = static_cast<unsigned char>(*p);
        if (c == '"' || c == '\\' || c < 0x20) break;
        seen |= c;
        ++p;
      }
      at_ = static_cast<std::size_t>(p - begin);
      // Text that ends inside a string is malformed.
      if (p == end) return false;
      if (*p == '"') break;
      if (*p != '\\') return false;  // a control character
      if (!escape()) return false;
    }
    if (seen >= 0x80 && !isValidUtf8(text_.substr(content, at_ - content))) return false;
    ++at_;
    return true;
  }

  // One escape, a surrogate pair taken whole.
  bool escape() {
    ++at_;
    const char c = peek();
    if (c == '"' || c == '\\' || c == '/' || c == 'b' || c == 'f' || c == 'n' || c == 'r' || c == 't') {
      ++at_;
      return true;
    }
    if (c != 'u') return false;
    ++at_;
    const int unit = hexUnit();
    if (unit < 0) return false;
    if (unit >= 0xDC00 && unit <= 0xDFFF) return false;
    if (unit < 0xD800 || unit > 0xDBFF) return true;
    if (!take('\\') || !take('u')) return false;
    const int low = hexUnit();
    return low >= 0xDC00 && low <= 0xDFFF;
  }

  int hexUnit() {
    // Exactly four hex digits are needed, in either case. On failure at_ stays where it was.
    if (text_.size() - at_ < 4) return -1;
    int unit = 0;
    for (int i = 0; i < 4; ++i) {
      const int digit = hexValue(text_[at_ + static_cast<std::size_t>(i)]);
      if (digit < 0) return -1;
      unit = unit * 16 + digit;
    }
    at_ += 4;
    return unit;
  }

  // The digits from `p` on; where they end.
  static const char* digitsFrom(const char* p, const char* end) {
    while (p != end && isDigit(*p)) ++p;
    return p;
  }

  // Where the number starting at `p` ends, or null when none starts there.
  static const char* numberEnd(const char* p, const char* end) {
    // Follows the JSON number grammar: leading zeros are not consumed as more digits, and a
    // fraction or exponent needs at least one digit. So `01` ends after the 0 and the 1 fails
    // later, while `-`, `1.`, `.5` and `1e` give null.
    if (p != end && *p == '-') ++p;
    if (p == end) return nullptr;
    if (*p == '0') {
      ++p;
    } else if (*p >= '1' && *p <= '9') {
      p = digitsFrom(p + 1, end);
    } else {
      return nullptr;
    }
    if (p != end && *p == '.') {
      const char* fraction = p + 1;
      p = digitsFrom(fraction, end);
      if (p == fraction) return nullptr;
    }
    if (p != end && (*p == 'e' || *p == 'E')) {
      ++p;
      if (p != end && (*p == '+' || *p == '-')) ++p;
      const char* exponent = p;
      p = digitsFrom(exponent, end);
      if (p == exponent) return nullptr;
    }
    return p;
  }

  bool number() {
    const char* found = numberEnd(text_.data() + at_, text_.data() + text_.size());
    if (found == nullptr) return false;
    at_ = static_cast<std::size_t>(found - text_.data());
    return true;
  }

  // Numbers each followed by a comma ("1,2.5,-3,"), the bulk of a solve's
  // message, taken in one tight loop; what follows goes the general way.
  void numberRun(std::size_t& count) {
    // Leaves at_ at the start of the first number not directly followed by a comma, without taking
    // that number. It cannot fail. A space before a comma also ends the run, and the general path
    // handles what is left.
    const char* const begin = text_.data();
    const char* const end = begin + text_.size();
    const char* p = begin + at_;
    for (;;) {
      const char* found = numberEnd(p, end);
      if (found == nullptr || found == end || *found != ',') break;
      p = found + 1;
      ++count;
    }
    at_ = static_cast<std::size_t>(p - begin);
  }

  bool word(std::string_view expected) {
    // substr stops at the end of the text, so a cut-off `tru` compares unequal.
    if (text_.substr(at_, expected.size()) != expected) return false;
    at_ += expected.size();
    return true;
  }

  std::string_view text_;
  std::size_t max_depth_;
  std::size_t at_;
  std::optional<ScanFault> fault_;
};

// Slices that scanJson accepted are walked again without a depth limit of
// their own: theirs was checked then.
constexpr std::size_t kChecked = std::numeric_limits<std::size_t>::max();

}  // namespace

std::variant<JsonSlice, ScanFault> scanJson(std::string_view text, std::size_t max_depth,
                                            std::vector<JsonMember>* members, std::size_t max_members) {
  Scanner scanner(text, max_depth);
  scanner.skipSpace();
  JsonSlice found;
  std::vector<JsonMember> kept;
  // Members are gathered only when the top value is an object. They are moved out only on success,
  // so on any fault, or for another kind of value, the caller's vector is left as it was.
  const bool keep = members != nullptr && scanner.peek() == '{';
  // Every failing path goes through fail, so fault() is set whenever value returns false.
  if (!scanner.value(0, found, keep ? &kept : nullptr, max_members)) return *scanner.fault();
  scanner.skipSpace();
  if (!scanner.atEnd()) return ScanFault::Malformed;
  if (keep) *members = std::move(kept);
  return found;
}

std::vector<JsonMember> membersOf(const JsonSlice& object, std::size_t max_members) {
  std::vector<JsonMember> members;
  if (object.kind != JsonKind::Object) return members;
  members.reserve(std::min(object.elements, max_members));
  // Starting at 1 skips the `{`. Because of kChecked, TooDeep cannot occur here, and a slice of
  // any other kind gives an empty list.
  Scanner scanner(object.text, kChecked, 1);
  scanner.skipSpace();
  while (scanner.peek() == '"' && members.size() < max_members) {
    JsonMember found;
    if (!scanner.member(0, found)) break;
    members.push_back(found);
    scanner.skipSpace();
    scanner.take(',');
    scanner.skipSpace();
  }
  return members;
}

JsonElements::JsonElements(const JsonSlice& array)
    : text_(array.kind == JsonKind::Array ? array.text : std::string_view{}), at_(1) {}

std::optional<JsonSlice> JsonElements::next() {
  Scanner scanner(text_, kChecked, at_);
  scanner.skipSpace();
  // A `]` ends the walk.
  if (scanner.atEnd() || scanner.peek() == ']') return std::nullopt;
  JsonSlice element;
  if (!scanner.value(0, element, nullptr)) return std::nullopt;
  scanner.skipSpace();
  // One comma is skipped so that the next call starts at the next element.
  scanner.take(',');
  at_ = scanner.at();
  return element;
}

std::optional<std::string> decodedKey(std::string_view key_text, std::size_t max_bytes) {
  // max_bytes counts the key as written, quotes and escapes included. A key without a backslash is
  // taken as the bytes between the quotes, so `"id"` gives id.
  if (key_text.size() > max_bytes || key_text.size() < 2) return std::nullopt;
  if (key_text.find('\\') == std::string_view::npos)
    return std::string(key_text.substr(1, key_text.size() - 2));
  // nlohmann decodes only keys that contain an escape. Parsing without exceptions yields a
  // discarded value on error, which is not a string, so a failed parse gives nothing.
  const auto parsed = nlohmann::json::parse(key_text, nullptr, false);
  if (!parsed.is_string()) return std::nullopt;
  return parsed.get<std::string>();
}

}  // namespace korvel::host
