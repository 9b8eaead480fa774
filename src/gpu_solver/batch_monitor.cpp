#include "batch_monitor.hpp"

#include <cmath>

namespace korvel::gpu {

std::optional<std::string> BatchMonitor::afterBatch(float hi, float lo) {
  const double squared = static_cast<double>(hi) + static_cast<double>(lo);
  if (std::isnan(squared) || squared < 0) return kBreakdownError;
  const double rho = std::sqrt(squared);
  if (!std::isfinite(rho)) return kBreakdownError;
  if (rho > 10 * previous_) {
    if (++strikes_ > 3) return kPrecisionError;
  } else {
    strikes_ = 0;
  }
  previous_ = rho;
  return std::nullopt;
}

}  // namespace korvel::gpu
