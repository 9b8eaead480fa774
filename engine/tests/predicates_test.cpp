// The adaptive predicates against an independent exact reference on inputs
// where plain floating point gets the sign wrong.
#include "korvel/engine/mesh/predicates.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace korvel::engine {
namespace {

// Points 0.5 + i·2^-53 (exact doubles): their differences are small integers
// times 2^-53, so the determinants' signs follow from integer arithmetic.
constexpr double kUnit = 1.1102230246251565e-16;  // 2^-53
Point gridPoint(long long i, long long j) {
  return {0.5 + i * kUnit, 0.5 + j * kUnit};
}

int referenceOrient(long long ax, long long ay, long long bx, long long by, long long cx, long long cy) {
  const long long det = (ax - cx) * (by - cy) - (ay - cy) * (bx - cx);
  return (det > 0) - (det < 0);
}

int referenceIncircle(long long ax, long long ay, long long bx, long long by, long long cx, long long cy,
                      long long dx, long long dy) {
  using Wide = long long;  // the differences are small: degree four fits
  const Wide adx = ax - dx, ady = ay - dy, bdx = bx - dx, bdy = by - dy, cdx = cx - dx, cdy = cy - dy;
  const Wide det = (adx * adx + ady * ady) * (bdx * cdy - bdy * cdx) +
                   (bdx * bdx + bdy * bdy) * (cdx * ady - cdy * adx) +
                   (cdx * cdx + cdy * cdy) * (adx * bdy - ady * bdx);
  return (det > 0) - (det < 0);
}

TEST(Predicates, OrientationNearALine) {
  // The classic failure: points near the line y = x through two far points,
  // where the naive determinant's sign is noise.
  const Point b{12, 12}, c{24, 24};
  int disagreements = 0;
  for (int i = 0; i < 64; ++i) {
    for (int j = 0; j < 64; ++j) {
      const Point a = gridPoint(i, j);
      const int expected = (j > i) - (j < i);  // above the line y = x, (a, b, c) turns counter-clockwise
      EXPECT_EQ(orient2d(a, b, c), expected) << i << "," << j;
      EXPECT_EQ(orient2dExact(a, b, c), expected);
      const double naive = (a.x - c.x) * (b.y - c.y) - (a.y - c.y) * (b.x - c.x);
      disagreements += ((naive > 0) - (naive < 0)) != expected;
    }
  }
  EXPECT_GT(disagreements, 0);  // the fast formula alone would have failed here
}

TEST(Predicates, RandomNearDegenerateAgainstIntegers) {
  std::mt19937_64 rng(7);
  std::uniform_int_distribution<long long> small(-6, 6);
  for (int n = 0; n < 20000; ++n) {
    long long c[8];
    for (long long& v : c) v = small(rng);
    const Point a = gridPoint(c[0], c[1]), b = gridPoint(c[2], c[3]), p = gridPoint(c[4], c[5]),
                d = gridPoint(c[6], c[7]);
    ASSERT_EQ(orient2d(a, b, p), referenceOrient(c[0], c[1], c[2], c[3], c[4], c[5]));
    ASSERT_EQ(incircle(a, b, p, d), referenceIncircle(c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7]));
  }
}

TEST(Predicates, CocircularAndOrientationBasics) {
  struct Case {
    Point a, b, c, d;
    int orient, incircle;
  };
  const Case cases[] = {
      {{0, 0}, {1, 0}, {0, 1}, {1, 1}, 1, 0},        // four corners of a square: on the circle
      {{0, 0}, {1, 0}, {0, 1}, {0.5, 0.5}, 1, 1},    // centre: inside
      {{0, 0}, {1, 0}, {0, 1}, {2, 2}, 1, -1},       // far: outside
      {{0, 0}, {0, 1}, {1, 0}, {0.5, 0.5}, -1, -1},  // clockwise order flips the in-circle sign
      {{0, 0}, {1, 1}, {2, 2}, {3, 3}, 0, 0},        // collinear
      {{1e-43, 0}, {2e-43, 0}, {1e-43, 1e-43}, {1.5e-43, 0.5e-43}, 1, 1},  // near the small limit
      {{-3e60, -3e60}, {3e60, -3e60}, {-3e60, 3e60}, {3e60, 3e60}, 1, 0},  // near the large limit
  };
  for (const Case& c : cases) {
    EXPECT_EQ(orient2d(c.a, c.b, c.c), c.orient);
    EXPECT_EQ(incircle(c.a, c.b, c.c, c.d), c.incircle);
    EXPECT_EQ(incircleExact(c.a, c.b, c.c, c.d), c.incircle);
  }
}

TEST(Predicates, CircleThroughRoundedPoints) {
  // Points rounded onto a circle of radius 1e5: the adaptive and the purely
  // exact evaluations must agree on every one.
  std::mt19937_64 rng(3);
  std::uniform_real_distribution<double> angle(0, 2 * 3.141592653589793);
  auto onCircle = [&] {
    const double t = angle(rng);
    return Point{1e5 * std::cos(t) + 3, 1e5 * std::sin(t) - 7};
  };
  for (int n = 0; n < 5000; ++n) {
    const Point a = onCircle(), b = onCircle(), c = onCircle(), d = onCircle();
    ASSERT_EQ(incircle(a, b, c, d), incircleExact(a, b, c, d));
    ASSERT_EQ(orient2d(a, b, c), orient2dExact(a, b, c));
  }
}

}  // namespace
}  // namespace korvel::engine
