// The tests between batches on the read-back squared residual.
#include "batch_monitor.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace korvel::gpu {
namespace {

// Feeds residual norms ρ (as squared hi, lo = 0) and reports the first error.
std::optional<std::string> feed(double initial, const std::vector<float>& squared) {
  BatchMonitor monitor(initial);
  for (float value : squared) {
    if (auto error = monitor.afterBatch(value, 0.0f)) return error;
  }
  return std::nullopt;
}

TEST(BatchMonitor, FourTenfoldGrowthsInARowLosePrecision) {
  // ρ: 1 → 11 → 121 → 1331 → 14641, each more than ten times the one before.
  EXPECT_EQ(feed(1, {121.0f, 14641.0f, 1771561.0f}), std::nullopt);
  EXPECT_EQ(feed(1, {121.0f, 14641.0f, 1771561.0f, 214358881.0f}), kPrecisionError);
}

TEST(BatchMonitor, ABatchThatDoesNotGrowResetsTheCount) {
  EXPECT_EQ(feed(1, {121.0f, 14641.0f, 1771561.0f, 1771561.0f, 214358881.0f, 2.59374e10f, 3.13843e12f}),
            std::nullopt);
  // Exactly tenfold is no growth.
  EXPECT_EQ(feed(1, {100.0f, 10000.0f, 1e6f, 1e8f, 1e10f}), std::nullopt);
}

TEST(BatchMonitor, NegativeNaNOrInfiniteResidualBreaksDown) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  BatchMonitor monitor(1);
  EXPECT_EQ(monitor.afterBatch(1e-8f, -2e-8f), kBreakdownError);  // hi + lo < 0
  EXPECT_EQ(BatchMonitor(1).afterBatch(nan, 0), kBreakdownError);
  EXPECT_EQ(BatchMonitor(1).afterBatch(inf, 0), kBreakdownError);
  EXPECT_EQ(BatchMonitor(1).afterBatch(0, 0), std::nullopt);
}

}  // namespace
}  // namespace korvel::gpu
