// Every GPU object a solve creates is gone when it returns, on success and on
// failure alike. The tally counts the Vulkan objects; in the sanitizer build
// LeakSanitizer checks the host memory of this process when it ends.
#include <gtest/gtest.h>

#include "batch_monitor.hpp"
#include "gpu_harness.hpp"

namespace korvel::gpu {
namespace {

TEST(GpuSolveRelease, FiftySolvesLeaveNothingBehind) {
  const testing::CsrSystem good = testing::grid2d(23, 17);
  const testing::CsrSystem indefinite = testing::diagonal({1, -1}, {1, 1});
  for (int solve = 0; solve < 50; ++solve) {
    ResourceTally tally;
    const bool failing = solve % 5 == 4;
    const auto solved = testing::solveTraced(failing ? indefinite : good, 40, 1e-300, &tally);
    if (failing) {
      EXPECT_EQ(solved.result.error, kBreakdownError);
    } else {
      ASSERT_TRUE(solved.result.ok) << solved.result.error;
    }
    EXPECT_GT(tally.createdObjects(), 30) << "solve " << solve;
    EXPECT_EQ(tally.liveObjects(), 0) << "solve " << solve;
  }
}

}  // namespace
}  // namespace korvel::gpu
