// The conjugate gradient's time per iteration on the square detail beside
// its memory-streaming bound: the same iteration with the product's gather
// of p replaced by a sequential read, so that it moves exactly the bytes one
// iteration must move (matrix values, column indices and row pointers once,
// and the vector traffic of the three passes) at streaming speed.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "bench_details.hpp"
#include "korvel/engine/common/errors.hpp"
#include "korvel/engine/linear_algebra/cg.hpp"

namespace korvel::engine {
namespace {

using Clock = std::chrono::steady_clock;

// Seconds of a solve cut off after `iterations` (the tolerance is out of reach).
double cgSeconds(const AssembledSystem& s, std::int64_t iterations) {
  const auto from = Clock::now();
  try {
    benchmark::DoNotOptimize(
        solveCG(s.csr.values, s.csr.colIdx, s.csr.rowPtr, s.F, s.N, iterations, 1e-300, {}));
  } catch (const EngineFailure&) {
  }
  return std::chrono::duration<double>(Clock::now() - from).count();
}

// One iteration's passes over arrays of the system's sizes, all read in order.
double streamingSeconds(const AssembledSystem& s, int iterations) {
  const std::size_t n = static_cast<std::size_t>(s.N);
  const auto& A = s.csr;
  std::vector<double> x(n, 0.0), r(s.F.begin(), s.F.end()), p(r), Ap(n, 0.0);
  const double* const Av = A.values.data();
  const std::int32_t* const Ac = A.colIdx.data();
  const std::int32_t* const Ar = A.rowPtr.data();
  std::int32_t columns = 0;
  double check = 0;
  const auto from = Clock::now();
  for (int k = 0; k < iterations; ++k) {
    double pAp = 0;
    for (std::size_t row = 0; row < n; ++row) {
      double sum = 0;
      for (auto j = static_cast<std::size_t>(Ar[row]); j < static_cast<std::size_t>(Ar[row + 1]); ++j) {
        sum += Av[j] * p[row];
        columns ^= Ac[j];
      }
      Ap[row] = sum;
      pAp += p[row] * sum;
    }
    const double alpha = 1e-9 / (pAp + 1);
    double rr = 0;
    for (std::size_t i = 0; i < n; ++i) {
      x[i] += alpha * p[i];
      r[i] -= alpha * Ap[i];
      rr += r[i] * r[i];
    }
    const double beta = 1e-9 / (rr + 1);
    for (std::size_t i = 0; i < n; ++i) p[i] = r[i] + beta * p[i];
    check += rr;
  }
  benchmark::DoNotOptimize(columns);
  benchmark::DoNotOptimize(check);
  benchmark::DoNotOptimize(x.data());
  return std::chrono::duration<double>(Clock::now() - from).count();
}

void BM_CGIteration(benchmark::State& state) {
  const auto& d = bench::detail(bench::Square, static_cast<int>(state.range(0)));
  const AssembledSystem s = bench::assemble(d);
  constexpr int kShort = 5, kLong = 45;
  double perIteration = 0, bound = 0, setup = 0;
  for (auto _ : state) {
    const double shortRun = cgSeconds(s, kShort);
    const double longRun = cgSeconds(s, kLong);
    perIteration = (longRun - shortRun) / (kLong - kShort);
    setup = shortRun - kShort * perIteration;
    bound = streamingSeconds(s, kLong - kShort) / (kLong - kShort);
    state.SetIterationTime(perIteration);
  }
  state.SetLabel("square");
  state.counters["nodes"] = static_cast<double>(s.N);
  state.counters["iteration_ms"] = perIteration * 1e3;
  state.counters["bound_ms"] = bound * 1e3;
  state.counters["x_bound"] = perIteration / bound;
  state.counters["setup_ms"] = setup * 1e3;
  state.counters["mean_col_row_gap"] = [&] {
    double gap = 0;
    for (std::size_t row = 0; row + 1 < s.csr.rowPtr.size(); ++row) {
      for (auto j = s.csr.rowPtr[row]; j < s.csr.rowPtr[row + 1]; ++j)
        gap += std::abs(s.csr.colIdx[static_cast<std::size_t>(j)] - static_cast<std::int32_t>(row));
    }
    return gap / static_cast<double>(s.csr.colIdx.size());
  }();
}

BENCHMARK(BM_CGIteration)
    ->Arg(100)
    ->Arg(1000)
    ->ArgName("knodes")
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace korvel::engine
