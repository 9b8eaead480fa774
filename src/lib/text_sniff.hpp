// Whether a file's first bytes can be the start of a text: the page decodes
// what it reads as UTF-8 and parses it, so a picture, an archive or a video
// picked by mistake would be read whole, decoded and parsed before the
// parser gave up. Its first bytes show it at once: text holds no NUL byte,
// and a UTF-8 text (with or without a byte-order mark) begins with a whole
// character. Bad bytes further on are left to the decoder, which replaces
// them, as text from other systems may hold a few.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace korvel::host {

// How many of a file's first bytes are looked at.
inline constexpr std::size_t kTextSniffBytes = std::size_t{64} << 10;

// Why these first bytes are not the start of a text, or nothing when they may be.
std::optional<std::string> notTextReason(std::string_view first_bytes);

}  // namespace korvel::host
