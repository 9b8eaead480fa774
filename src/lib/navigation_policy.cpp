#include "navigation_policy.hpp"

#include "bridge_router.hpp"

namespace korvel::host {

bool navigation_allowed(std::string_view uri) {
  if (BridgeRouter::is_local_page(uri)) return true;
  if (uri.starts_with("blob:")) return BridgeRouter::is_local_page(uri.substr(5));
  return uri.starts_with("data:") || uri.starts_with("about:");
}

}  // namespace korvel::host
