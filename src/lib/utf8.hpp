// UTF-8 checks for texts that come from outside the program (converter output,
// converted files) before they are handed to the page as JSON strings.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace korvel::host {

// True when the bytes are well-formed UTF-8 (no overlong forms, no surrogates,
// nothing above U+10FFFF).
bool isValidUtf8(std::string_view bytes);

// The bytes with every ill-formed sequence replaced by U+FFFD, one replacement
// per maximal ill-formed subpart, as web browsers decode.
std::string utf8Lossy(std::string_view bytes);

}  // namespace korvel::host
