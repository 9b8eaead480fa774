#include "host_residual.hpp"

#include <cmath>

namespace korvel::gpu {

double trueResidualNorm(std::span<const double> values, std::span<const std::uint32_t> colIdx,
                        std::span<const std::uint32_t> rowPtr, std::span<const double> rhs,
                        std::span<const double> x) {
  double sum = 0;
  for (std::size_t row = 0; row < x.size(); ++row) {
    double ax = 0;
    for (std::uint32_t j = rowPtr[row]; j < rowPtr[row + 1]; ++j) ax += values[j] * x[colIdx[j]];
    const double r = rhs[row] - ax;
    sum += r * r;
  }
  return std::sqrt(sum);
}

}  // namespace korvel::gpu
