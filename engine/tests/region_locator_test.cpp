// The region locator against the plain scan of every region: the same owner
// for points anywhere, on outlines and on corners, for overlapping regions of
// short and long rings.
#include "korvel/engine/mesh/region_locator.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "korvel/engine/mesh/mesh_generation.hpp"
#include "korvel/engine/mesh/triangulate.hpp"

namespace korvel::engine {
namespace {

std::int64_t scanOwner(const std::vector<InputRegion>& regions, double x, double y) {
  for (std::size_t r = regions.size(); r-- > 0;) {
    if (ringContains(regions[r].vertices, x, y)) return static_cast<std::int64_t>(r);
  }
  return -1;
}

// Star-shaped rings (self-overlap free) of random size, centre and vertex count.
std::vector<InputRegion> randomRegions(std::mt19937& random, std::size_t count) {
  std::uniform_real_distribution<double> unit(0, 1);
  std::vector<InputRegion> regions;
  for (std::size_t r = 0; r < count; ++r) {
    const double cx = unit(random) * 100, cy = unit(random) * 100, radius = 1 + unit(random) * 30;
    const auto n = static_cast<std::size_t>(3 + unit(random) * (r % 7 == 0 ? 400 : 20));
    InputRegion region;
    for (std::size_t i = 0; i < n; ++i) {
      const double angle = 6.283185307179586 * static_cast<double>(i) / static_cast<double>(n);
      const double rho = radius * (0.5 + 0.5 * unit(random));
      // Some corners on a shared level, so level edges and vertex heights are met.
      const double y = (i % 5 == 0) ? std::round(cy + rho * std::sin(angle)) : cy + rho * std::sin(angle);
      region.vertices.push_back({cx + rho * std::cos(angle), y});
    }
    regions.push_back(std::move(region));
  }
  return regions;
}

TEST(RegionLocator, GivesTheOwnerThePlainScanGives) {
  std::mt19937 random(7);
  std::uniform_real_distribution<double> coordinate(-40, 140);
  for (std::size_t count : {1u, 2u, 30u, 300u}) {
    const std::vector<InputRegion> regions = randomRegions(random, count);
    const RegionLocator locator(regions);
    std::vector<Point> probes;
    for (int i = 0; i < 20000; ++i) probes.push_back({coordinate(random), coordinate(random)});
    for (const auto& region : regions) {
      const auto& ring = region.vertices;
      for (std::size_t i = 0; i < ring.size(); ++i) {
        const Point& a = ring[i];
        const Point& b = ring[(i + 1) % ring.size()];
        probes.push_back(a);
        probes.push_back({(a.x + b.x) / 2, (a.y + b.y) / 2});
        probes.push_back({a.x, b.y});
      }
    }
    for (const Point& p : probes) {
      ASSERT_EQ(locator.owner(p.x, p.y), scanOwner(regions, p.x, p.y))
          << count << " regions, point (" << p.x << ", " << p.y << ")";
    }
  }
}

// Outlines that defeat an index (every region covering the whole plane, a
// comb whose teeth span the full height) still give the scan's answer.
TEST(RegionLocator, StackedRegionsAndCombsGiveTheScansAnswer) {
  std::vector<InputRegion> regions;
  for (int i = 0; i < 2000; ++i) {
    const double d = i * 1e-3;
    regions.push_back(InputRegion{{{-d, -d}, {100 + d, -d}, {100 + d, 100 + d}, {-d, 100 + d}}});
  }
  InputRegion comb;
  for (int tooth = 0; tooth < 3000; ++tooth) {
    const double x = tooth * 0.03;
    comb.vertices.push_back({x, 0});
    comb.vertices.push_back({x + 0.01, 100});
    comb.vertices.push_back({x + 0.02, 0});
  }
  comb.vertices.push_back({90, -1});
  comb.vertices.push_back({0, -1});
  regions.push_back(comb);
  const RegionLocator locator(regions);
  std::mt19937 random(3);
  std::uniform_real_distribution<double> coordinate(-5, 105);
  for (int i = 0; i < 20000; ++i) {
    const double x = coordinate(random), y = coordinate(random);
    ASSERT_EQ(locator.owner(x, y), scanOwner(regions, x, y)) << x << ", " << y;
  }
}

TEST(RegionLocator, AnswersNoRegionOutsideEveryOutlineAndForNoNumber) {
  const std::vector<InputRegion> regions{InputRegion{{{0, 0}, {10, 0}, {10, 10}, {0, 10}}}};
  const RegionLocator locator(regions);
  EXPECT_EQ(locator.owner(5, 5), 0);
  EXPECT_EQ(locator.owner(5, 10), -1);  // the top edge belongs to no one, as in the plain test
  EXPECT_EQ(locator.owner(-1, 5), -1);
  EXPECT_EQ(locator.owner(std::nan(""), 5), -1);
  EXPECT_EQ(RegionLocator({}).owner(0, 0), -1);
}

TEST(MinimumAngle, IsHeldWithinZeroTo34Degrees) {
  struct Case {
    double given, used;
  };
  for (const Case c : {Case{20, 20}, Case{34, 34}, Case{35, 34}, Case{90, 34}, Case{1e300, 34}, Case{-5, 0},
                       Case{0, 0}, Case{std::nan(""), 0}}) {
    EXPECT_EQ(clampedMinAngle(c.given), c.used) << c.given;
  }
  // An angle no refinement can reach gives the 34 degree mesh, not a spent vertex budget.
  const std::vector<InputRegion> square{InputRegion{{{0, 0}, {100, 0}, {100, 100}, {0, 100}}}};
  const Mesh steep = triangulate(square, 50, 80, kRefinementVertexBudget);
  const Mesh held = triangulate(square, 50, 34, kRefinementVertexBudget);
  EXPECT_EQ(steep.nodes.size(), held.nodes.size());
  EXPECT_LT(steep.nodes.size(), 2000u);
}

}  // namespace
}  // namespace korvel::engine
