#include <cmath>

#include "gpu_solver.hpp"

namespace korvel::gpu {

std::vector<float> toDs(std::span<const double> values) {
  std::vector<float> pairs(values.size() * 2);
  for (std::size_t i = 0; i < values.size(); ++i) {
    const double x = values[i];
    const float hi = static_cast<float>(x);
    // Beyond the float range hi is infinite and x - hi would make the pair
    // unpack to NaN; (±inf, 0) keeps the infinity it is.
    const float lo = std::isinf(hi) ? 0.0f : static_cast<float>(x - static_cast<double>(hi));
    pairs[2 * i] = hi;
    pairs[2 * i + 1] = lo;
  }
  return pairs;
}

std::vector<double> fromDs(std::span<const float> pairs, std::size_t n) {
  std::vector<double> values(n, 0.0);
  const std::size_t available = std::min(n, pairs.size() / 2);
  for (std::size_t i = 0; i < available; ++i) {
    values[i] = static_cast<double>(pairs[2 * i]) + static_cast<double>(pairs[2 * i + 1]);
  }
  return values;
}

}  // namespace korvel::gpu
