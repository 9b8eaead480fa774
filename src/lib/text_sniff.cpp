/*
 * Judges from at most kTextSniffBytes of a file's head whether it may be text. Any NUL byte
 * refuses it. After an optional byte-order mark, the rest must begin with a whole UTF-8 character.
 */
#include "text_sniff.hpp"

#include <algorithm>

#include "utf8.hpp"

namespace korvel::host {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::size_t kLongestCharacter = 4;

// Whether the bytes begin with one whole UTF-8 character.
bool beginsWithCharacter(std::string_view bytes) {
  // Tries prefixes of 1 to 4 bytes. C3 A9 fails at length 1 and passes at 2, while a lone
  // continuation byte fails at every length.
  for (std::size_t length = 1; length <= std::min(kLongestCharacter, bytes.size()); ++length) {
    if (isValidUtf8(bytes.substr(0, length))) return true;
  }
  return false;
}

}  // namespace

std::optional<std::string> notTextReason(std::string_view first_bytes) {
  const std::string_view head = first_bytes.substr(0, kTextSniffBytes);
  if (const auto nul = head.find('\0'); nul != std::string_view::npos) {
    return "it holds a NUL byte (at offset " + std::to_string(nul) + ")";
  }
  std::string_view body = head;
  if (body.starts_with(kByteOrderMark)) body.remove_prefix(kByteOrderMark.size());
  if (!body.empty() && !beginsWithCharacter(body)) return std::string("it does not begin with UTF-8 text");
  return std::nullopt;
}

}  // namespace korvel::host
