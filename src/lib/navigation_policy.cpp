/*
 * Allows the local page, blob addresses that wrap the local page, and any data: or about: address.
 */
#include "navigation_policy.hpp"

#include "bridge_router.hpp"

namespace korvel::host {

bool navigationAllowed(std::string_view uri) {
  if (BridgeRouter::isLocalPage(uri)) return true;
  if (uri.starts_with("blob:")) return BridgeRouter::isLocalPage(uri.substr(5));
  return uri.starts_with("data:") || uri.starts_with("about:");
}

}  // namespace korvel::host
