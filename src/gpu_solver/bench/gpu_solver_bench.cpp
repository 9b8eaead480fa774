// The Vulkan road against the processor conjugate gradient: set-up cost (the
// instance, device, buffers, uploads, pipelines and bind groups) and time per
// iteration, at 10k, 100k and 1M unknowns of a 2-D conduction grid. Both run
// a fixed number of iterations (the tolerance cannot be met).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <map>

#include "korvel/engine/common/errors.hpp"
#include "korvel/engine/linear_algebra/cg.hpp"
#include "traced_solve.hpp"

namespace {

using korvel::gpu::SolveOptions;
using korvel::gpu::SolveRequest;
using korvel::gpu::SolveTrace;

constexpr std::uint64_t kIterations = 50;
constexpr double kUnreachable = 1e-300;

struct Grid {
  std::vector<double> values;
  std::vector<std::uint32_t> colIdx;
  std::vector<std::uint32_t> rowPtr;
  std::vector<double> rhs;
};

// The 5-point stencil on side × side nodes with films on the left and right.
Grid makeGrid(std::uint32_t side) {
  Grid grid;
  grid.rowPtr.push_back(0);
  for (std::uint32_t j = 0; j < side; ++j) {
    for (std::uint32_t i = 0; i < side; ++i) {
      const std::uint32_t node = j * side + i;
      double diagonal = 0, load = 0;
      std::map<std::uint32_t, double> row;
      auto link = [&](std::uint32_t other) {
        row[other] -= 1.0;
        diagonal += 1.0;
      };
      if (j > 0) link(node - side);
      if (i > 0) link(node - 1);
      if (i + 1 < side) link(node + 1);
      if (j + 1 < side) link(node + side);
      if (i == 0) diagonal += 0.5, load += 0.5 * 20;
      if (i + 1 == side) diagonal += 0.25, load += 0.25 * -5;
      row[node] = diagonal;
      for (const auto& [col, value] : row) grid.colIdx.push_back(col), grid.values.push_back(value);
      grid.rowPtr.push_back(static_cast<std::uint32_t>(grid.values.size()));
      grid.rhs.push_back(load);
    }
  }
  return grid;
}

const Grid& gridFor(std::int64_t unknowns) {
  static std::map<std::int64_t, Grid> grids;
  auto found = grids.find(unknowns);
  if (found == grids.end()) {
    const auto side = static_cast<std::uint32_t>(std::lround(std::sqrt(static_cast<double>(unknowns))));
    found = grids.emplace(unknowns, makeGrid(side)).first;
  }
  return found->second;
}

void VulkanRoad(benchmark::State& state) {
  const Grid& grid = gridFor(state.range(0));
  double setupMs = 0, perIterationUs = 0;
  for (auto _ : state) {
    SolveTrace trace;
    SolveOptions options;
    options.trace = &trace;
    const auto result = korvel::gpu::tracedSolve(SolveRequest{grid.values, grid.colIdx, grid.rowPtr, grid.rhs,
                                                              grid.rhs.size(), kIterations, kUnreachable},
                                                 options);
    if (!result.ok) {
      state.SkipWithError(result.error.c_str());
      return;
    }
    setupMs += std::chrono::duration<double, std::milli>(trace.openTime + trace.setupTime).count();
    perIterationUs += std::chrono::duration<double, std::micro>(trace.iterateTime).count() / kIterations;
  }
  const auto runs = static_cast<double>(state.iterations());
  state.counters["unknowns"] = static_cast<double>(grid.rhs.size());
  state.counters["setup_ms"] = setupMs / runs;
  state.counters["per_iteration_us"] = perIterationUs / runs;
}

// The processor CG has no set-up beyond its vectors: one iteration's run
// less one iteration's time is what it costs.
void ProcessorCG(benchmark::State& state) {
  const Grid& grid = gridFor(state.range(0));
  const std::vector<std::int32_t> colIdx(grid.colIdx.begin(), grid.colIdx.end());
  const std::vector<std::int32_t> rowPtr(grid.rowPtr.begin(), grid.rowPtr.end());
  const auto n = static_cast<std::int32_t>(grid.rhs.size());
  auto timedRun = [&](std::int64_t iterations) {
    const auto start = std::chrono::steady_clock::now();
    try {
      korvel::engine::solveCG(grid.values, colIdx, rowPtr, grid.rhs, n, iterations, kUnreachable,
                              [](std::int64_t, std::int64_t, double) {});
    } catch (const korvel::engine::EngineFailure&) {
      // The cap is reached on purpose.
    }
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
  };
  double setupMs = 0, perIterationUs = 0;
  for (auto _ : state) {
    const double many = timedRun(kIterations);
    const double one = timedRun(1);
    const double perIteration = (many - one) / static_cast<double>(kIterations - 1);
    perIterationUs += perIteration;
    setupMs += std::max(0.0, one - perIteration) / 1000;
  }
  const auto runs = static_cast<double>(state.iterations());
  state.counters["unknowns"] = static_cast<double>(grid.rhs.size());
  state.counters["setup_ms"] = setupMs / runs;
  state.counters["per_iteration_us"] = perIterationUs / runs;
}

BENCHMARK(VulkanRoad)
    ->Arg(10'000)
    ->Arg(100'000)
    ->Arg(1'000'000)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(ProcessorCG)
    ->Arg(10'000)
    ->Arg(100'000)
    ->Arg(1'000'000)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

}  // namespace
