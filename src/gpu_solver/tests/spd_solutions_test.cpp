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
  std::uint64_t maxIter;      // 0: 2·n + 1000
  double relativeTolerance;   // of ‖b‖
};

class SpdSolutions : public ::testing::TestWithParam<SpdCase> {};

TEST_P(SpdSolutions, AgreeWithTheDirectSolveTo1e8) {
  const CsrSystem system = GetParam().make();
  ASSERT_GE((system.n() + 255) / 256, GetParam().minWorkgroups);
  const std::vector<double> reference = testing::directSolve(system);
  const double tolerance = GetParam().relativeTolerance * norm(system.rhs);
  const testing::SolvedCase solved = testing::solveTraced(system, GetParam().maxIter, tolerance);
  ASSERT_TRUE(solved.result.ok) << solved.result.error;
  ASSERT_EQ(solved.result.value.size(), system.n());
  EXPECT_TRUE(solved.trace.converged);
  EXPECT_LT(testing::relativeDifference(solved.result.value, reference), 1e-8);
}

INSTANTIATE_TEST_SUITE_P(
    Systems, SpdSolutions,
    ::testing::Values(
        SpdCase{"Wall1d", [] { return testing::wall1d(300, 1.0 / 0.002); }, 1, 0, 1e-12},
        SpdCase{"Grid2dUneven", [] { return testing::grid2d(37, 29); }, 1, 0, 1e-12},
        SpdCase{"Grid2dSeventyThousand", [] { return testing::grid2d(265, 265); }, 257, 0, 1e-12},
        // Aluminium next to cork: slow to converge, so a higher cap.
        SpdCase{"ValidationCaseA2", [] { return testing::caseA2(5); }, 1, 20000, 1e-9},
        SpdCase{"MeshedWallSeventyThousand", [] { return testing::meshedWall(2.4); }, 257, 0, 1e-11}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace korvel::gpu
