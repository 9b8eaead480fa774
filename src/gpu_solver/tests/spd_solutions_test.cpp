// GPU solutions of symmetric positive-definite systems against the 64-bit
// direct solve.
#include <gtest/gtest.h>

#include <cmath>

#include "gpu_harness.hpp"

namespace korvel::gpu {
namespace {

using testing::CsrSystem;

double norm(const std::vector<double>& v) {
  double sum = 0;
  for (double x : v) sum += x * x;
  return std::sqrt(sum);
}

struct SpdCase {
  const char* name;
  CsrSystem (*make)();
  std::size_t minWorkgroups;  // more than 256 makes reduce_kernel fold partials
};

class SpdSolutions : public ::testing::TestWithParam<SpdCase> {};

TEST_P(SpdSolutions, AgreeWithTheDirectSolveTo1e8) {
  const CsrSystem system = GetParam().make();
  ASSERT_GE((system.n() + 255) / 256, GetParam().minWorkgroups);
  const std::vector<double> reference = testing::directSolve(system);
  // A tolerance well inside what double-single can reach for these systems.
  const double tolerance = 1e-12 * norm(system.rhs);
  const testing::SolvedCase solved = testing::solveTraced(system, 0, tolerance);
  ASSERT_TRUE(solved.result.ok) << solved.result.error;
  ASSERT_EQ(solved.result.solution.size(), system.n());
  EXPECT_TRUE(solved.trace.converged);
  std::printf("[ %s ] n=%llu batches=%zu last=%llu residual=%.3g (tol %.3g) rel=%.3g setup=%.1fms iterate=%.1fms\n",
              GetParam().name, static_cast<unsigned long long>(system.n()), solved.trace.batches.size(),
              static_cast<unsigned long long>(solved.trace.batches.back()), solved.trace.trueResidual, tolerance,
              testing::relativeDifference(solved.result.solution, reference),
              solved.trace.setupTime.count() / 1e6, solved.trace.iterateTime.count() / 1e6);
  EXPECT_LT(testing::relativeDifference(solved.result.solution, reference), 1e-8);
}

INSTANTIATE_TEST_SUITE_P(
    Systems, SpdSolutions,
    ::testing::Values(SpdCase{"Wall1d", [] { return testing::wall1d(300, 1.0 / 0.002); }, 1},
                      SpdCase{"Grid2dUneven", [] { return testing::grid2d(37, 29); }, 1},
                      SpdCase{"Grid2dSeventyThousand", [] { return testing::grid2d(265, 265); }, 257}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace korvel::gpu
