// Packing 64-bit values into hi/lo float pairs and back.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "gpu_solver.hpp"

namespace korvel::gpu {
namespace {

TEST(DoubleSingle, PacksHiThenLoAndUnpacksTheSum) {
  const double third = 1.0 / 3.0;
  const std::vector<double> values = {0.0, 1.0, -2.5, third, 1e-20, 123456.789012345};
  const std::vector<float> pairs = toDs(values);
  ASSERT_EQ(pairs.size(), 2 * values.size());
  EXPECT_EQ(pairs[6], static_cast<float>(third));
  EXPECT_EQ(pairs[7], static_cast<float>(third - static_cast<double>(static_cast<float>(third))));
  EXPECT_EQ(pairs[2], 1.0f);
  EXPECT_EQ(pairs[3], 0.0f);
  const std::vector<double> back = fromDs(pairs, values.size());
  for (std::size_t i = 0; i < values.size(); ++i) {
    // About 48 bits survive.
    EXPECT_LE(std::fabs(back[i] - values[i]), std::fabs(values[i]) * 0x1p-47) << i;
  }
}

TEST(DoubleSingle, ValueBeyondTheFloatRangeStaysInfiniteInsteadOfNaN) {
  const std::vector<double> back = fromDs(toDs(std::vector<double>{1e300, -1e300}), 2);
  EXPECT_EQ(back[0], std::numeric_limits<double>::infinity());
  EXPECT_EQ(back[1], -std::numeric_limits<double>::infinity());
}

TEST(DoubleSingle, UnpacksOnlyThePairsThatExist) {
  const std::vector<float> pairs = {1.0f, 0.5f, 2.0f};  // one whole pair
  EXPECT_EQ(fromDs(pairs, 3), (std::vector<double>{1.5, 0.0, 0.0}));
  EXPECT_TRUE(fromDs(pairs, 0).empty());
}

}  // namespace
}  // namespace korvel::gpu
