// The constrained Delaunay triangulation on its own: insertion, duplicates,
// degenerate starts and constraint handling keep every invariant.
#include "korvel/engine/mesh/cdt.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <random>
#include <string>

#include "mesh_checks.hpp"

namespace korvel::engine {
namespace {

using testing::consistent;

std::size_t realTriangles(const ConstrainedDelaunay& cdt) {
  std::size_t n = 0;
  for (const CdtTriangle& t : cdt.triangles()) n += !ConstrainedDelaunay::isGhost(t);
  return n;
}

// The kind of the fault `step` throws; the user's text follows from the kind.
template <class Step>
std::optional<TriangulationFaultKind> faultOf(Step&& step) {
  try {
    step();
  } catch (const TriangulationFault& fault) {
    EXPECT_EQ(fault.what(), std::string(triangulationFaultText(fault.kind())));
    return fault.kind();
  }
  return std::nullopt;
}

bool isConstrained(const ConstrainedDelaunay& cdt, VertexIndex a, VertexIndex b) {
  auto [t, i] = cdt.findEdge(a, b);
  return t >= 0 && cdt.triangle(t).seg[i] != kNoSegment;
}

TEST(ConstrainedDelaunay, RandomPointsStayDelaunay) {
  std::mt19937_64 rng(11);
  ConstrainedDelaunay cdt;
  std::uniform_real_distribution<double> coordinate(-100, 100);
  for (int i = 0; i < 2000; ++i) cdt.insertPoint({coordinate(rng), coordinate(rng)});
  EXPECT_TRUE(consistent(cdt));
}

TEST(ConstrainedDelaunay, GridWithDuplicatesInRandomOrder) {
  // Many collinear and cocircular points; every point comes twice.
  std::vector<Point> points;
  for (int repeat = 0; repeat < 2; ++repeat) {
    for (int i = 0; i <= 16; ++i) {
      for (int j = 0; j <= 16; ++j) points.push_back({i * 0.1, j * 0.1});
    }
  }
  std::shuffle(points.begin(), points.end(), std::mt19937_64(3));
  ConstrainedDelaunay cdt;
  for (Point p : points) cdt.insertPoint(p);
  EXPECT_EQ(cdt.vertices().size(), 17u * 17u);
  EXPECT_EQ(realTriangles(cdt), 2u * 16u * 16u);
  EXPECT_TRUE(consistent(cdt));
}

TEST(ConstrainedDelaunay, CollinearStartIsTriangulatedLater) {
  ConstrainedDelaunay cdt;
  const std::int32_t a = cdt.insertPoint({0, 0});
  const std::int32_t b = cdt.insertPoint({4, 0});
  const std::int32_t c = cdt.insertPoint({2, 0});
  cdt.insertConstraint(a, b);  // runs through c
  EXPECT_EQ(cdt.insertPoint({4, 0}), b);
  EXPECT_FALSE(cdt.triangulated());
  cdt.insertPoint({-2, 0});
  cdt.insertPoint({2, 3});
  ASSERT_TRUE(cdt.triangulated());
  EXPECT_TRUE(consistent(cdt));
  EXPECT_TRUE(isConstrained(cdt, a, c));
  EXPECT_TRUE(isConstrained(cdt, c, b));
  EXPECT_EQ(realTriangles(cdt), 3u);
}

TEST(ConstrainedDelaunay, ConstraintsShareOverlapAndSplit) {
  ConstrainedDelaunay cdt;
  std::vector<std::int32_t> v;
  for (Point p : {Point{0, 0}, Point{10, 0}, Point{10, 10}, Point{0, 10}, Point{5, 0}, Point{5, 5}}) {
    v.push_back(cdt.insertPoint(p));
  }
  cdt.insertConstraint(v[0], v[2]);  // diagonal through (5, 5)
  cdt.insertConstraint(v[0], v[1]);  // bottom edge through (5, 0)
  cdt.insertConstraint(v[4], v[1]);  // along part of the bottom edge
  cdt.insertConstraint(v[0], v[5]);  // along part of the diagonal
  cdt.insertConstraint(v[3], v[3]);  // nothing
  EXPECT_TRUE(consistent(cdt));
  EXPECT_TRUE(isConstrained(cdt, v[0], v[5]));
  EXPECT_TRUE(isConstrained(cdt, v[5], v[2]));
  EXPECT_TRUE(isConstrained(cdt, v[0], v[4]));
  EXPECT_TRUE(isConstrained(cdt, v[4], v[1]));
  // A later point on a constraint splits it.
  const std::int32_t mid = cdt.insertPoint({2.5, 2.5});
  EXPECT_TRUE(isConstrained(cdt, v[0], mid));
  EXPECT_TRUE(isConstrained(cdt, mid, v[5]));
  EXPECT_TRUE(consistent(cdt));
  // The other diagonal meets the first only at its vertex (5, 5): accepted.
  cdt.insertConstraint(v[1], v[3]);
  EXPECT_TRUE(isConstrained(cdt, v[1], v[5]));
  EXPECT_TRUE(consistent(cdt));
  // An edge from (10, 0) to (0, 9) crosses the diagonal between vertices.
  const std::int32_t off = cdt.insertPoint({0, 9});
  EXPECT_EQ(faultOf([&] { cdt.insertConstraint(v[1], off); }), TriangulationFaultKind::CrossingConstraints);
}

TEST(ConstrainedDelaunay, LongConstraintsThroughManyTriangles) {
  std::mt19937_64 rng(5);
  std::uniform_real_distribution<double> coordinate(0, 100);
  ConstrainedDelaunay cdt;
  for (int i = 0; i < 3000; ++i) cdt.insertPoint({coordinate(rng), coordinate(rng)});
  const std::int32_t a = cdt.insertPoint({-1, 50}), b = cdt.insertPoint({101, 50.5});
  const std::int32_t c = cdt.insertPoint({50, -1}), d = cdt.insertPoint({50.5, 101});
  cdt.insertConstraint(a, b);
  EXPECT_TRUE(consistent(cdt));
  EXPECT_EQ(faultOf([&] { cdt.insertConstraint(c, d); }), TriangulationFaultKind::CrossingConstraints);
}

TEST(ConstrainedDelaunay, FaultKindsKeepTheUsersTwoTexts) {
  EXPECT_EQ(triangulationFaultText(TriangulationFaultKind::CrossingConstraints), kCrossingConstraintsText);
  for (const auto kind : {TriangulationFaultKind::LostPrecision, TriangulationFaultKind::BrokenAdjacency,
                          TriangulationFaultKind::CapacityExceeded}) {
    EXPECT_EQ(TriangulationFault(kind).what(), std::string(kPrecisionText));
  }
  // A point the triangulation already holds cannot be inserted a second time
  // at a location found for it.
  ConstrainedDelaunay cdt;
  for (Point p : {Point{0, 0}, Point{1, 0}, Point{0, 1}}) cdt.insertPoint(p);
  const Location onVertex = cdt.locate({1, 0}, 0, false);
  ASSERT_EQ(onVertex.kind, Location::Kind::OnVertex);
  EXPECT_EQ(faultOf([&] {
              cdt.insertAt({1, 0}, onVertex, VertexKind::Free, kNoSegment);
            }),
            TriangulationFaultKind::LostPrecision);
}

TEST(ConstrainedDelaunay, CoordinatesAreValidated) {
  struct Case {
    Point p;
    CoordinateFault fault;
  };
  const Case cases[] = {
      {{std::nan(""), 0}, CoordinateFault::NotANumber},
      {{0, 1e-43}, CoordinateFault::TooSmall},
      {{3.3e60, std::nan("")}, CoordinateFault::TooLarge},
      {{1e-300, 3.3e60}, CoordinateFault::TooSmall},
  };
  for (const Case& c : cases) {
    ConstrainedDelaunay cdt;
    try {
      cdt.insertPoint(c.p);
      ADD_FAILURE() << "accepted " << c.p.x << ", " << c.p.y;
    } catch (const CoordinateError& error) {
      EXPECT_EQ(error.fault(), c.fault);
    }
    EXPECT_TRUE(cdt.vertices().empty());
  }
}

}  // namespace
}  // namespace korvel::engine
