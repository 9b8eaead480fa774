// Stands in for the native GPU solver in builds without it: there is no
// adapter, and only the answers that need none are given.
#include <cmath>

#include "gpu_solver.hpp"

namespace korvel::gpu {

GpuProbeResult check_gpu() {
  return {false, {}, "No GPU adapter available"};
}

GpuSolveResult gpu_solve(std::span<const double>, std::span<const std::uint32_t>,
                         std::span<const std::uint32_t>, std::span<const double>, std::uint64_t,
                         std::uint64_t, double) {
  return {false, {}, "No GPU adapter available"};
}

}  // namespace korvel::gpu
