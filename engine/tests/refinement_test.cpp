// Delaunay refinement: the angle and area bounds hold inside the regions, the
// triangulation stays consistent, and awkward inputs end without looping.
#include "korvel/engine/mesh/refinement.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

#include "korvel/engine/mesh/mesh_generation.hpp"
#include "korvel/engine/mesh/triangulate.hpp"
#include "mesh_checks.hpp"

namespace korvel::engine {
namespace {

using testing::rectangle;
using testing::ring;

// A window-frame section: an outer profile with a glazing rebate, a drip
// chamfer and a sash step, plus a glazing unit and a bead set into it.
std::vector<InputRegion> windowFrame() {
  return {
      ring({{0, 0},
            {68, 0},
            {68, 12},
            {60, 12},
            {60, 20},
            {52, 28},
            {52, 40},
            {44, 40},
            {44, 78},
            {30, 78},
            {30, 52},
            {12, 52},
            {12, 64},
            {0, 64}}),
      rectangle(44, 40, 68, 78),                                 // glazing unit in the rebate
      ring({{30, 78}, {44, 78}, {44, 86}, {36, 86}, {30, 82}}),  // bead
  };
}

std::vector<InputRegion> lShape() {
  return {ring({{0, 0}, {100, 0}, {100, 30}, {30, 30}, {30, 100}, {0, 100}})};
}

// An outside wall corner 1650 mm along each side, 150 mm of insulation
// around 300 mm of masonry: the notch inside its hull is larger than the
// model, and meshing both at 5 mm would take about twice the vertex budget.
std::vector<InputRegion> wallCorner() {
  return {ring({{0, 0}, {1650, 0}, {1650, 150}, {150, 150}, {150, 1650}, {0, 1650}}),
          ring({{150, 150}, {1650, 150}, {1650, 450}, {450, 450}, {450, 1650}, {150, 1650}})};
}

double doubledArea(const Mesh& mesh, const Triangle& t) {
  const Point a = mesh.nodes[t.n0], b = mesh.nodes[t.n1], c = mesh.nodes[t.n2];
  return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

TEST(Refinement, TwentyDegreesHoldInsideTheRegions) {
  struct Case {
    const char* name;
    std::vector<InputRegion> regions;
    double maxArea;
  };
  const std::vector<Case> cases = {
      {"400 x 200 rectangle", {rectangle(0, 0, 400, 200)}, 0},
      {"400 x 200 rectangle, level 3 area bound", {rectangle(0, 0, 400, 200)}, meshAreaBound(5, 0)},
      {"L shape", lShape(), 0},
      {"L shape, level 2 area bound", lShape(), meshAreaBound(10, 0)},
      {"window frame", windowFrame(), meshAreaBound(5, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Mesh mesh = triangulate(c.regions, c.maxArea, 20, kRefinementVertexBudget);
    ASSERT_TRUE(testing::wellFormed(mesh, c.regions.size()));
    ASSERT_LT(mesh.nodes.size(), kRefinementVertexBudget / 2);  // the budget did not stop it
    const MeshQuality quality = computeMeshQuality(mesh);
    EXPECT_GE(quality.minAngle, 20.0);
    EXPECT_EQ(quality.badTriangles, 0);
    EXPECT_EQ(quality.totalTriangles, static_cast<double>(mesh.triangles.size()));
    if (c.maxArea > 0) {
      for (const Triangle& t : mesh.triangles) EXPECT_LE(doubledArea(mesh, t) / 2, c.maxArea);
    }
  }
}

// The vertex budget goes to the model alone: at the 5 mm level the corner
// meets both bounds everywhere instead of stopping at the budget with
// triangles of 20 mm edges along its inner faces.
TEST(Refinement, ConcaveCornerMeetsTheFiveMillimetreLevel) {
  const std::vector<InputRegion> regions = wallCorner();
  const double bound = meshAreaBound(5, 0);
  const Mesh mesh = generateMesh(regions, 5, 20);
  ASSERT_TRUE(testing::wellFormed(mesh, regions.size()));
  EXPECT_LT(mesh.nodes.size(), kRefinementVertexBudget);
  double largest = 0, longestSquared = 0, modelArea = 0;
  for (const Triangle& t : mesh.triangles) {
    largest = std::max(largest, doubledArea(mesh, t) / 2);
    modelArea += doubledArea(mesh, t) / 2;
    const Point a = mesh.nodes[t.n0], b = mesh.nodes[t.n1], c = mesh.nodes[t.n2];
    for (const auto& [p, q] : {std::pair{a, b}, std::pair{b, c}, std::pair{c, a}})
      longestSquared = std::max(longestSquared, (p.x - q.x) * (p.x - q.x) + (p.y - q.y) * (p.y - q.y));
  }
  EXPECT_LE(largest, bound);
  EXPECT_GE(computeMeshQuality(mesh).minAngle, 20.0);
  EXPECT_NEAR(modelArea, 1650.0 * 1650 - 1200.0 * 1200, 1e-6);
  // A triangle within both bounds has edges of at most about 10.9 mm
  // (angles of 20, 20 and 140 degrees at the area bound).
  EXPECT_LE(std::sqrt(longestSquared), 10.9);
}

TEST(Refinement, KeepsTheTriangulationConsistent) {
  for (const auto& regions : {lShape(), windowFrame()}) {
    for (const bool regionsOnly : {false, true}) {
      SCOPED_TRACE(regionsOnly ? "the regions' faces" : "every face");
      ConstrainedDelaunay cdt;
      testing::insertOutlines(cdt, regions);
      const RegionLocator locator(regions);
      const std::uint32_t added = refine(cdt, {20, 4, 100000}, regionsOnly ? &locator : nullptr);
      EXPECT_GT(added, 100u);
      EXPECT_TRUE(testing::consistent(cdt));
    }
  }
}

// Inputs that make a naive refinement loop or divide by zero: each must end
// (well inside the budget where a mesh meeting the bounds exists) and give a
// well-formed mesh.
TEST(Refinement, AwkwardInputsEnd) {
  const double degree = std::numbers::pi / 180;
  auto polar = [&](double angleDeg) {
    return Point{100 * std::cos(angleDeg * degree), 100 * std::sin(angleDeg * degree)};
  };
  auto wedge = [&](double fromDeg, double toDeg) { return ring({{0, 0}, polar(fromDeg), polar(toDeg)}); };
  struct Case {
    const char* name;
    std::vector<InputRegion> regions;
  };
  const std::vector<Case> cases = {
      {"5 degree wedge", {wedge(0, 5)}},
      {"0.5 degree wedge", {wedge(0, 0.5)}},
      {"fan of thin wedges sharing an apex", {wedge(0, 3), wedge(3, 4), wedge(4, 9), wedge(9, 9.5)}},
      {"needle triangle", {ring({{0, 0}, {1000, 0.01}, {0, 0.02}})}},
      {"collinear ring", {rectangle(0, 0, 10, 10), ring({{20, 0}, {30, 0}, {25, 0}})}},
      {"duplicate points", {ring({{0, 0}, {0, 0}, {10, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 10}})}},
      {"touching outlines", {rectangle(0, 0, 10, 10), rectangle(10, 10, 20, 20), rectangle(10, 0, 20, 10)}},
      {"nested outlines with a shared edge", {rectangle(0, 0, 100, 100), rectangle(0, 0, 50, 50)}},
      {"tiny region beside a large one", {rectangle(0, 0, 100, 100), rectangle(100, 0, 100.001, 0.001)}},
      {"comb of slits",
       {ring({{0, 0},
              {50, 0},
              {50, 10},
              {40, 10},
              {40, 1},
              {39.9, 1},
              {39.9, 10},
              {30, 10},
              {30, 1},
              {29.9, 1},
              {29.9, 10},
              {0, 10}})}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Mesh mesh = triangulate(c.regions, meshAreaBound(5, 0), 20, 20000);
    EXPECT_TRUE(testing::wellFormed(mesh, c.regions.size()));
    EXPECT_TRUE(testing::cornersAreNodes(mesh, c.regions));
    EXPECT_LT(mesh.nodes.size(), 20000u);
  }
}

}  // namespace
}  // namespace korvel::engine
