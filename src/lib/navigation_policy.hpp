// Which addresses the window may navigate to: the application's own page,
// and the blob, data and about addresses the page makes itself (downloads,
// blank frames). Anything else (a dropped file, a stray link) would replace
// the application and the work in it.
#pragma once

#include <string_view>

namespace korvel::host {

bool navigationAllowed(std::string_view uri);

}  // namespace korvel::host
