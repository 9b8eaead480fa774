// The setup hook: gives the window "main" the embedded icon.
#pragma once

#include <span>

namespace korvel::host {

class DesktopShell;

// Decodes the PNG and sets it as the icon of the window "main". No window of
// that label, or a failure to decode or set the icon, leaves the icon as it
// is without a message: the hook never stops the start-up. Answers whether
// the icon was set.
bool setupWindowIcon(DesktopShell& shell, std::span<const unsigned char> png);

}  // namespace korvel::host
