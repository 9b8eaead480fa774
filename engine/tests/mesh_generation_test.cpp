// Mesh settings, the coordinate key, the node lookup and the quality figures.
#include "korvel/engine/mesh_generation.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine_failure_matchers.hpp"
#include "korvel/engine/number_text.hpp"
#include "mesh_checks.hpp"

namespace korvel::engine {
namespace {

TEST(MeshGeneration, RefinementLevelsAndAreaBounds) {
  struct Case {
    int level;
    double edge, area;
  };
  const Case cases[] = {
      {1, 20, 173.2050807568877},   {2, 10, 43.301270189221924}, {3, 5, 10.825317547305481},
      {4, 2.5, 2.7063293868263703}, {5, 1, 0.4330127018922193},  {0, 5, 10.825317547305481},
      {6, 5, 10.825317547305481},   {-1, 5, 10.825317547305481},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(refinementLevelToEdge(c.level), c.edge) << c.level;
    EXPECT_EQ(meshAreaBound(refinementLevelToEdge(c.level), 0), c.area) << c.level;
  }
  EXPECT_EQ(meshAreaBound(20, 2), 2);  // an explicit area wins
  EXPECT_EQ(meshAreaBound(20, -1), 173.2050807568877);
}

TEST(MeshGeneration, FindsInputCornersByKey) {
  const std::vector<InputRegion> regions{testing::rectangle(0, 0, 400, 200)};
  const Mesh mesh = generateMesh(regions, 5);
  EXPECT_GT(mesh.nodes.size(), 100u);
  EXPECT_TRUE(testing::wellFormed(mesh, 1));
  const NodeLookup lookup(mesh.nodes);
  const std::uint32_t corner = lookup.getNodeIndex(400, 200);
  EXPECT_EQ(mesh.nodes[corner].x, 400);
  EXPECT_EQ(mesh.nodes[corner].y, 200);
  EXPECT_EQ(lookup.getNodeIndex(400.000000002, 200), corner);
  const auto missing = testing::failureOf([&] { lookup.getNodeIndex(400.000001, 200); });
  ASSERT_TRUE(missing.has_value());
  EXPECT_EQ(missing->message, "Node not found at (400.000001, 200)");
  EXPECT_EQ(missing->type, ErrorType::Unknown);
  const auto half = testing::failureOf([&] { lookup.getNodeIndex(2.5, -0.1); });
  EXPECT_EQ(half->message, "Node not found at (2.5, -0.1)");
}

TEST(MeshGeneration, LaterNodeWithTheSameKeyWins) {
  const std::vector<Point> nodes{{1, 1}, {1.000000001, 1}, {2, 2}};
  EXPECT_EQ(NodeLookup(nodes).getNodeIndex(1, 1), 1u);
}

TEST(NumberText, CoordinateKeys) {
  struct Case {
    double value;
    const char* text;
  };
  const Case cases[] = {
      {5, "5.00000000"},
      {2.5, "2.50000000"},
      {0, "0.00000000"},
      {-0.0, "0.00000000"},           // negative zero prints without a minus
      {-0.000000001, "-0.00000000"},  // a negative value rounding to zero keeps it
      {0.001953125, "0.00195313"},    // exact tie (2^-9): away from zero, where printf gives ...12
      {-0.001953125, "-0.00195313"},
      {1.00000000390625, "1.00000000"},  // 1 + 2^-28 + ...: no tie, nearest
      {0.000000005, "0.00000001"},       // 5e-9 is just above the tie as a double
      {0.125, "0.12500000"},
      {123456789.123456789, "123456789.12345679"},
      {1e21, "1e+21"},
      {-1.5e300, "-1.5e+300"},
  };
  for (const Case& c : cases) EXPECT_EQ(fixed8NumberText(c.value), c.text) << c.value;
  EXPECT_EQ(coordinateKey(5, 2.5), "5.00000000,2.50000000");
  // Ties at the 8th decimal: 2^-27 · odd · 5^8 scaled values.
  EXPECT_EQ(fixed8NumberText(3.814697265625e-06), "0.00000381");  // 2^-18 = ...3.8146972656 (no tie)
  EXPECT_EQ(fixed8NumberText(0.00390625 * 0.5), "0.00195313");
}

TEST(NumberText, ShortestRoundTrip) {
  struct Case {
    double value;
    const char* text;
  };
  const Case cases[] = {
      {5, "5"},
      {2.5, "2.5"},
      {-0.1, "-0.1"},
      {400.000001, "400.000001"},
      {0.1 + 0.2, "0.30000000000000004"},
      {1e21, "1e+21"},
      {1e20, "100000000000000000000"},
      {1.5e-7, "1.5e-7"},
      {0.000001, "0.000001"},
      {-0.0, "0"},
      {123e-20, "1.23e-18"},
      {std::numeric_limits<double>::quiet_NaN(), "NaN"},
      {-INFINITY, "-Infinity"},
      {5e-324, "5e-324"},
      {1.7976931348623157e308, "1.7976931348623157e+308"},
  };
  for (const Case& c : cases) EXPECT_EQ(shortestNumberText(c.value), c.text) << c.text;
}

Mesh singleTriangle(Point a, Point b, Point c) {
  return Mesh{{a, b, c}, {{0, 1, 2, 0}}};
}

TEST(MeshQuality, Figures) {
  const MeshQuality empty = computeMeshQuality(Mesh{});
  EXPECT_EQ(empty.minAngle, 0);
  EXPECT_EQ(empty.maxAngle, 0);
  EXPECT_EQ(empty.avgAngle, 0);
  EXPECT_EQ(empty.maxAspectRatio, 0);
  EXPECT_EQ(empty.badTriangles, 0);
  EXPECT_EQ(empty.totalTriangles, 0);

  const MeshQuality equilateral =
      computeMeshQuality(singleTriangle({0, 0}, {1, 0}, {0.5, std::sqrt(3.0) / 2}));
  EXPECT_NEAR(equilateral.minAngle, 60, 1e-9);
  EXPECT_NEAR(equilateral.maxAngle, 60, 1e-9);
  EXPECT_NEAR(equilateral.avgAngle, 60, 1e-9);
  EXPECT_NEAR(equilateral.maxAspectRatio, 1, 1e-12);
  EXPECT_EQ(equilateral.badTriangles, 0);
  EXPECT_EQ(equilateral.totalTriangles, 1);

  const MeshQuality right = computeMeshQuality(singleTriangle({0, 0}, {1, 0}, {0, 1}));
  EXPECT_NEAR(right.minAngle, 45, 1e-12);
  EXPECT_NEAR(right.maxAngle, 90, 1e-12);
  EXPECT_EQ(right.maxAspectRatio, 1.2071067811865475);

  // Smallest angle 19.9 degrees: bad, whatever bound the mesh was made with.
  const double t = 19.9 * std::acos(-1.0) / 180;
  const MeshQuality thin = computeMeshQuality(singleTriangle({0, 0}, {1, 0}, {std::cos(t), std::sin(t)}));
  EXPECT_NEAR(thin.minAngle, 19.9, 1e-9);
  EXPECT_EQ(thin.badTriangles, 1);
}

TEST(MeshQuality, MinimumAnglesPerTriangle) {
  const Mesh mesh{{{0, 0}, {1, 0}, {0, 1}, {1, 1}}, {{0, 1, 2, 0}, {1, 3, 2, 0}}};
  const std::vector<double> angles = computeTriMinAngles(mesh);
  ASSERT_EQ(angles.size(), 2u);
  EXPECT_NEAR(angles[0], 45, 1e-12);
  EXPECT_NEAR(angles[1], 45, 1e-12);
  const MeshQuality q = computeMeshQuality(mesh);
  EXPECT_NEAR(q.avgAngle, 60, 1e-12);
  EXPECT_EQ(q.totalTriangles, 2);
}

TEST(MeshQuality, DegenerateTriangleHasNoAspectRatio) {
  // Three collinear nodes: no positive area, so no aspect ratio from it.
  const MeshQuality q = computeMeshQuality(singleTriangle({0, 0}, {1, 0}, {2, 0}));
  EXPECT_EQ(q.maxAspectRatio, 0);
  EXPECT_EQ(q.badTriangles, 1);
}

}  // namespace
}  // namespace korvel::engine
