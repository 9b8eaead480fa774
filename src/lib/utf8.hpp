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

// A text as a message box can show it whole: ill-formed bytes replaced as
// above, and every control character but tab, line feed and carriage return
// written as its escape (U+0000 as "\u0000"), so that a NUL no longer ends
// the text where the toolkit reads it as a C string.
std::string displayableText(std::string_view bytes);

}  // namespace korvel::host
