/*
 * Builds CommandBackends whose check_gpu and solve_gpu forward to the native GPU solver, passing
 * the matrix, right-hand side, limits and stop token through unchanged.
 */
#include "gpu_commands.hpp"

#include "gpu_solver.hpp"

namespace korvel::host {

CommandBackends nativeGpuBackends() {
  CommandBackends backends;
  backends.check_gpu = [] { return gpu::checkGpu(); };
  backends.solve_gpu = [](std::span<const double> values, std::span<const std::uint32_t> col_idx,
                          std::span<const std::uint32_t> row_ptr, std::span<const double> rhs,
                          std::uint64_t n, std::uint64_t max_iter, double tolerance,
                          const std::stop_token& stop) {
    return gpu::gpuSolve(values, col_idx, row_ptr, rhs, n, max_iter, tolerance, stop);
  };
  return backends;
}

}  // namespace korvel::host
