#include "gpu_commands.hpp"

#include "gpu_solver.hpp"

namespace korvel::host {

CommandBackends native_gpu_backends() {
  CommandBackends backends;
  backends.check_gpu = [] {
    const gpu::GpuProbeResult probe = gpu::check_gpu();
    return GpuProbe{probe.ok, probe.name, probe.error};
  };
  backends.solve_gpu = [](std::span<const double> values, std::span<const std::uint32_t> col_idx,
                          std::span<const std::uint32_t> row_ptr, std::span<const double> rhs,
                          std::uint64_t n, std::uint64_t max_iter, double tolerance) {
    gpu::GpuSolveResult result = gpu::gpu_solve(values, col_idx, row_ptr, rhs, n, max_iter, tolerance);
    return GpuSolution{result.ok, std::move(result.solution), std::move(result.error)};
  };
  return backends;
}

}  // namespace korvel::host
