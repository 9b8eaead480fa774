/*
 * Checks and repairs UTF-8 through one decoder, sequenceLength, which judges a single sequence
 * against the well-formed byte ranges. isValidUtf8 stops at the first ill-formed sequence.
 * utf8Lossy writes a replacement in place of each ill-formed sequence and skips just its maximal
 * ill-formed subpart. displayableText escapes the control bytes of the repaired text.
 */
#include "utf8.hpp"

#include <cstddef>
#include <cstdint>

namespace korvel::host {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Length of the well-formed sequence starting at i, or 0 when ill-formed; in
// that case `consumed` is the length of the maximal ill-formed subpart (>= 1).
std::size_t sequenceLength(std::string_view s, std::size_t i, std::size_t& consumed) {
  const auto byte = [&](std::size_t k) { return static_cast<std::uint8_t>(s[k]); };
  const std::uint8_t lead = byte(i);
  consumed = 1;
  if (lead < 0x80) return 1;
  std::size_t need = 0;
  // E0 narrows the second byte to A0..BF, which rules out overlong forms. ED caps it at 9F, which
  // rules out surrogates. F0 starts it at 90 and F4 caps it at 8F, which keeps the value within
  // U+10FFFF.
  std::uint8_t lo = 0x80, hi = 0xBF;  // allowed range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    need = 1;
  } else if (lead == 0xE0) {
    need = 2, lo = 0xA0;
  } else if ((lead >= 0xE1 && lead <= 0xEC) || lead == 0xEE || lead == 0xEF) {
    need = 2;
  } else if (lead == 0xED) {
    need = 2, hi = 0x9F;
  } else if (lead == 0xF0) {
    need = 3, lo = 0x90;
  } else if (lead >= 0xF1 && lead <= 0xF3) {
    need = 3;
  } else if (lead == 0xF4) {
    need = 3, hi = 0x8F;
  } else {
    return 0;
  }
  for (std::size_t k = 1; k <= need; ++k) {
    if (i + k >= s.size()) return 0;
    const std::uint8_t b = byte(i + k);
    const bool ok = k == 1 ? (b >= lo && b <= hi) : (b >= 0x80 && b <= 0xBF);
    if (!ok) return 0;
    // consumed grows with each accepted byte, so E2 82 41 answers 0 with consumed 2: one
    // replacement covers E2 82, and 41 is then decoded on its own.
    consumed = k + 1;
  }
  return need + 1;
}

}  // namespace

bool isValidUtf8(std::string_view bytes) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    std::size_t consumed = 0;
    const std::size_t len = sequenceLength(bytes, i, consumed);
    if (len == 0) return false;
    i += len;
  }
  return true;
}

std::string utf8Lossy(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  std::size_t i = 0;
  while (i < bytes.size()) {
    std::size_t consumed = 0;
    const std::size_t len = sequenceLength(bytes, i, consumed);
    if (len == 0) {
      out += kReplacement;
      i += consumed;
    } else {
      out.append(bytes.substr(i, len));
      i += len;
    }
  }
  return out;
}

std::string displayableText(std::string_view bytes) {
  const std::string whole = utf8Lossy(bytes);
  std::string out;
  out.reserve(whole.size());
  // Works byte by byte on the repaired text; the bytes of a multi-byte character are all 0x80 or
  // above and pass through unchanged.
  for (const char c : whole) {
    const auto u = static_cast<unsigned char>(c);
    if ((u < 0x20 && c != '\t' && c != '\n' && c != '\r') || u == 0x7F) {
      static constexpr char kHex[] = "0123456789abcdef";
      out += "\\u00";
      out += kHex[u >> 4];
      out += kHex[u & 0xF];
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace korvel::host
