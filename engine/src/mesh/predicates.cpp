// Adaptive orientation and in-circle tests: the fast floating-point value is
// trusted when its magnitude exceeds a bound on its rounding error (the bounds
// of Shewchuk's analysis for these formulas); otherwise the determinant is
// evaluated exactly from the coordinate differences held as expansions.
#include "korvel/engine/mesh/predicates.hpp"

#include <cmath>

#include "common/expansion.hpp"

namespace korvel::engine {
namespace {

constexpr double kEpsilon = 1.1102230246251565e-16;  // 2^-53
constexpr double kOrientBound = (3.0 + 16.0 * kEpsilon) * kEpsilon;
constexpr double kIncircleBound = (10.0 + 96.0 * kEpsilon) * kEpsilon;
// Below this size the fast products may have lost bits to underflow, where the
// relative error bound no longer holds.
constexpr double kUnderflowGuard = 1e-280;

int signOf(double value) {
  return (value > 0) - (value < 0);
}

}  // namespace

int orient2dExact(Point a, Point b, Point c) {
  using namespace expansion;
  const Expansion acx = fromDiff(a.x, c.x), acy = fromDiff(a.y, c.y);
  const Expansion bcx = fromDiff(b.x, c.x), bcy = fromDiff(b.y, c.y);
  return sign(sum(product(acx, bcy), negate(product(acy, bcx))));
}

int orient2d(Point a, Point b, Point c) {
  const double detLeft = (a.x - c.x) * (b.y - c.y);
  const double detRight = (a.y - c.y) * (b.x - c.x);
  const double det = detLeft - detRight;
  const double detSum = std::fabs(detLeft) + std::fabs(detRight);
  if (std::fabs(det) >= kOrientBound * detSum && detSum > kUnderflowGuard) return signOf(det);
  if (detSum == 0) return 0;  // both products vanish exactly only when a difference is exactly 0
  return orient2dExact(a, b, c);
}

int incircleExact(Point a, Point b, Point c, Point d) {
  using namespace expansion;
  const Expansion adx = fromDiff(a.x, d.x), ady = fromDiff(a.y, d.y);
  const Expansion bdx = fromDiff(b.x, d.x), bdy = fromDiff(b.y, d.y);
  const Expansion cdx = fromDiff(c.x, d.x), cdy = fromDiff(c.y, d.y);
  const Expansion aLift = sum(product(adx, adx), product(ady, ady));
  const Expansion bLift = sum(product(bdx, bdx), product(bdy, bdy));
  const Expansion cLift = sum(product(cdx, cdx), product(cdy, cdy));
  const Expansion bc = sum(product(bdx, cdy), negate(product(bdy, cdx)));
  const Expansion ca = sum(product(cdx, ady), negate(product(cdy, adx)));
  const Expansion ab = sum(product(adx, bdy), negate(product(ady, bdx)));
  return sign(sum(sum(product(aLift, bc), product(bLift, ca)), product(cLift, ab)));
}

int incircle(Point a, Point b, Point c, Point d) {
  const double adx = a.x - d.x, ady = a.y - d.y;
  const double bdx = b.x - d.x, bdy = b.y - d.y;
  const double cdx = c.x - d.x, cdy = c.y - d.y;
  const double bdxcdy = bdx * cdy, cdxbdy = cdx * bdy;
  const double cdxady = cdx * ady, adxcdy = adx * cdy;
  const double adxbdy = adx * bdy, bdxady = bdx * ady;
  const double aLift = adx * adx + ady * ady;
  const double bLift = bdx * bdx + bdy * bdy;
  const double cLift = cdx * cdx + cdy * cdy;
  const double det = aLift * (bdxcdy - cdxbdy) + bLift * (cdxady - adxcdy) + cLift * (adxbdy - bdxady);
  const double permanent = (std::fabs(bdxcdy) + std::fabs(cdxbdy)) * aLift +
                           (std::fabs(cdxady) + std::fabs(adxcdy)) * bLift +
                           (std::fabs(adxbdy) + std::fabs(bdxady)) * cLift;
  if (std::fabs(det) > kIncircleBound * permanent && permanent > kUnderflowGuard) return signOf(det);
  return incircleExact(a, b, c, d);
}

}  // namespace korvel::engine
