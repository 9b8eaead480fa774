// Bytes travel between the page and the host as base64 text inside JSON.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace korvel::host {

std::string base64Encode(std::string_view bytes);
// Nothing for text that is not canonical padded base64.
std::optional<std::string> base64Decode(std::string_view text);

}  // namespace korvel::host
