// The true residual of a GPU solution, ‖b − A·x‖, in 64 bits on the host: the
// GPU's own test only sees its recursive residual in double-single.
#pragma once

#include <cstdint>
#include <span>

namespace korvel::gpu {

double trueResidualNorm(std::span<const double> values, std::span<const std::uint32_t> colIdx,
                        std::span<const std::uint32_t> rowPtr, std::span<const double> rhs,
                        std::span<const double> x);

}  // namespace korvel::gpu
