#include "korvel/engine/common/exponential_text.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace korvel::engine {
namespace {

TEST(ExponentialText, TwoDecimalsAsThePageWritesThem) {
  struct Case {
    double value;
    const char* text;
  };
  const Case cases[] = {
      {0.00000342, "3.42e-6"}, {1, "1.00e+0"},
      {2.5e12, "2.50e+12"},    {3.14159e-7, "3.14e-7"},
      {0, "0.00e+0"},          {9.999, "1.00e+1"},
      {1.125, "1.13e+0"},  // an exact half rounds up, not to even
      {-0.0123, "-1.23e-2"},   {std::numeric_limits<double>::infinity(), "Infinity"},
  };
  for (const Case& c : cases) EXPECT_EQ(exponentialText(c.value, 2), c.text) << c.text;
}

}  // namespace
}  // namespace korvel::engine
