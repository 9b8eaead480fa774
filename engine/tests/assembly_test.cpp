#include "korvel/engine/assembly.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine_failure_matchers.hpp"
#include "korvel/engine/cg.hpp"
#include "korvel/engine/ldlt.hpp"
#include "test_meshes.hpp"

namespace korvel::engine {
namespace {

using testing::convective;
using testing::evenly;
using testing::failureOf;
using testing::fixedTemperature;
using testing::gridMesh;
using testing::rectangle;

const auto kOneRegion = [](std::size_t, std::size_t) { return 0u; };

double entry(const RowMap& rows, std::int32_t r, std::int32_t c) {
  for (const RowEntry& e : rows.row(r)) {
    if (e.col == c) return e.value;
  }
  return std::numeric_limits<double>::quiet_NaN();
}

bool hasEntry(const RowMap& rows, std::int32_t r, std::int32_t c) {
  if (!rows.hasRow(r)) return false;
  for (const RowEntry& e : rows.row(r)) {
    if (e.col == c) return true;
  }
  return false;
}

// The same matrix in both forms: every CSR row is its row-map row, columns ascending.
void expectCsrMatchesRowMap(const AssembledSystem& s) {
  ASSERT_EQ(s.csr.rowPtr.size(), static_cast<std::size_t>(s.N) + 1);
  EXPECT_EQ(s.csr.rowPtr.front(), 0);
  EXPECT_EQ(static_cast<std::size_t>(s.csr.rowPtr.back()), s.cooMap.entryCount());
  for (std::int32_t r = 0; r < s.N; ++r) {
    const auto begin = s.csr.rowPtr[static_cast<std::size_t>(r)];
    const auto end = s.csr.rowPtr[static_cast<std::size_t>(r) + 1];
    const std::size_t expected = s.cooMap.hasRow(r) ? s.cooMap.row(r).size() : 0;
    ASSERT_EQ(static_cast<std::size_t>(end - begin), expected) << "row " << r;
    for (auto p = begin; p < end; ++p) {
      const auto col = s.csr.colIdx[static_cast<std::size_t>(p)];
      if (p > begin) {
        EXPECT_LT(s.csr.colIdx[static_cast<std::size_t>(p) - 1], col);
      }
      EXPECT_EQ(s.csr.values[static_cast<std::size_t>(p)], entry(s.cooMap, r, col));
    }
  }
}

struct SlabModel {
  std::vector<CalcRegion> regions = {rectangle("r1", "m1", 0, 0, 200, 100)};
  std::vector<CalcMaterial> materials = {{"m1", 1.0}};
  std::vector<CalcBoundaryCondition> conditions;
  Mesh mesh = gridMesh(evenly(0, 200, 4), evenly(0, 100, 2), kOneRegion);
};

TEST(Assembly, RightTriangleKeepsAZeroEntryBetweenTheEndsOfItsHypotenuse) {
  const std::vector<CalcRegion> regions = {{"t", "m", {{0, 0}, {1000, 0}, {0, 1000}}}};
  const std::vector<CalcMaterial> materials = {{"m", 2.0}};
  const std::vector<CalcBoundaryCondition> conditions = {convective("bc", 0, 10, "", {{"t", 0}})};
  Mesh mesh;
  mesh.nodes = {{0, 0}, {1000, 0}, {0, 1000}};
  mesh.triangles = {{0, 1, 2, 0}};
  const AssembledSystem s = assembleSystem(regions, conditions, materials, mesh);
  ASSERT_TRUE(hasEntry(s.cooMap, 1, 2));
  EXPECT_EQ(entry(s.cooMap, 1, 2), 0.0);
  EXPECT_EQ(entry(s.cooMap, 2, 1), 0.0);
  EXPECT_EQ(s.csr.rowPtr, (std::vector<std::int32_t>{0, 3, 6, 9}));
  // k / (4A) (b_i b_j + c_i c_j) with A = 0.5 m².
  EXPECT_DOUBLE_EQ(entry(s.cooMap, 2, 2), 1.0);
  EXPECT_DOUBLE_EQ(entry(s.cooMap, 0, 2), -1.0);
  expectCsrMatchesRowMap(s);
}

TEST(Assembly, ConvectiveEdgeAddsFilmTermsToAConductionMatrixWithZeroRowSums) {
  SlabModel m;
  const double h = 5, T = 20;
  m.conditions = {convective("bc", T, h, "", {{"r1", 0}})};
  const AssembledSystem s = assembleSystem(m.regions, m.conditions, m.materials, m.mesh);
  ASSERT_EQ(s.N, 15);
  const double L = 0.05;  // five bottom nodes 50 mm apart
  for (std::int32_t r = 0; r < s.N; ++r) {
    double sum = 0;
    for (const RowEntry& e : s.cooMap.row(r)) sum += e.value;
    const bool bottom = r < 5;
    const int segments = !bottom ? 0 : (r == 0 || r == 4) ? 1 : 2;
    EXPECT_NEAR(sum, segments * h * L / 2, 1e-12) << "row " << r;
    EXPECT_NEAR(s.F[static_cast<std::size_t>(r)], segments * h * T * L / 2, 1e-12) << "row " << r;
  }
  expectCsrMatchesRowMap(s);
}

TEST(Assembly, FilmTermsPerSegmentAreThirdsAndSixths) {
  SlabModel with;
  with.conditions = {convective("bc", 20, 6, "", {{"r1", 0}}), convective("top", 0, 1, "", {{"r1", 2}})};
  SlabModel without = with;
  without.conditions[0].type = "adiabatic";
  const AssembledSystem a = assembleSystem(with.regions, with.conditions, with.materials, with.mesh);
  const AssembledSystem b =
      assembleSystem(without.regions, without.conditions, without.materials, without.mesh);
  const double hL = 6 * 0.05;
  EXPECT_NEAR(entry(a.cooMap, 1, 1) - entry(b.cooMap, 1, 1), 2 * hL / 3, 1e-12);
  EXPECT_NEAR(entry(a.cooMap, 0, 0) - entry(b.cooMap, 0, 0), hL / 3, 1e-12);
  EXPECT_NEAR(entry(a.cooMap, 1, 2) - entry(b.cooMap, 1, 2), hL / 6, 1e-12);
  EXPECT_NEAR(entry(a.cooMap, 2, 1) - entry(b.cooMap, 2, 1), hL / 6, 1e-12);
  EXPECT_NEAR(a.F[1], 6 * 20 * 0.05, 1e-12);
}

TEST(Assembly, FixedTemperatureIsImposedByElimination) {
  SlabModel fixed;
  fixed.conditions = {fixedTemperature("bottom", 20, {{"r1", 0}}), convective("top", 0, 8, "", {{"r1", 2}})};
  SlabModel free = fixed;
  free.conditions[0].type = "adiabatic";
  const AssembledSystem s = assembleSystem(fixed.regions, fixed.conditions, fixed.materials, fixed.mesh);
  const AssembledSystem a = assembleSystem(free.regions, free.conditions, free.materials, free.mesh);
  for (std::int32_t e = 0; e < 5; ++e) {
    ASSERT_EQ(s.cooMap.row(e).size(), 1u);
    EXPECT_EQ(entry(s.cooMap, e, e), 1.0);
    EXPECT_EQ(s.F[static_cast<std::size_t>(e)], 20.0);
  }
  for (std::int32_t r = 5; r < s.N; ++r) {
    double expected = a.F[static_cast<std::size_t>(r)];
    for (std::int32_t e = 0; e < 5; ++e) {
      EXPECT_FALSE(hasEntry(s.cooMap, r, e)) << r << "," << e;
      if (hasEntry(a.cooMap, r, e)) expected -= entry(a.cooMap, r, e) * 20;
    }
    EXPECT_NEAR(s.F[static_cast<std::size_t>(r)], expected, 1e-12) << "row " << r;
  }
  expectCsrMatchesRowMap(s);
}

TEST(Assembly, OnlyAFixedEdgeSolvesToItsTemperatureEverywhere) {
  SlabModel m;
  m.conditions = {fixedTemperature("bottom", 20, {{"r1", 0}})};
  const AssembledSystem s = assembleSystem(m.regions, m.conditions, m.materials, m.mesh);
  const auto direct = solveCholesky(s.cooMap, s.F, s.N);
  const auto iterative = solveCG(s.csr.values, s.csr.colIdx, s.csr.rowPtr, s.F, s.N, 0, 0, {});
  for (std::size_t i = 0; i < direct.size(); ++i) {
    EXPECT_NEAR(direct[i], 20, 1e-12);
    EXPECT_NEAR(iterative[i], 20, 1e-9);
  }
}

TEST(Assembly, LaterFixedEdgeWinsAtASharedCorner) {
  SlabModel m;
  m.conditions = {fixedTemperature("bottom", 10, {{"r1", 0}}), fixedTemperature("left", 30, {{"r1", 3}})};
  const AssembledSystem s = assembleSystem(m.regions, m.conditions, m.materials, m.mesh);
  EXPECT_EQ(s.F[0], 30.0);  // (0, 0) lies on both edges
  EXPECT_EQ(s.F[1], 10.0);
  EXPECT_EQ(s.F[5], 30.0);
}

// Conditions that must leave the system exactly as the plain convective model has it.
TEST(Assembly, ConditionsThatAddNothing) {
  SlabModel base;
  base.conditions = {convective("bc", 20, 5, "", {{"r1", 0}})};
  const AssembledSystem reference = assembleSystem(base.regions, base.conditions, base.materials, base.mesh);

  struct Case {
    const char* what;
    CalcBoundaryCondition extra;
    std::vector<CalcRegion> regions;
  };
  std::vector<CalcRegion> withZeroEdge = {{"r1", "m1", {{0, 0}, {200, 0}, {200, 0}, {200, 100}, {0, 100}}}};
  CalcBoundaryCondition combined = convective("c", 5, 3, "", {{"r1", 2}});
  combined.type = "combined";
  CalcBoundaryCondition adiabatic = convective("a", 5, 3, "", {{"r1", 2}});
  adiabatic.type = "adiabatic";
  const Case cases[] = {
      {"adiabatic with edges", adiabatic, base.regions},
      {"combined", combined, base.regions},
      {"edge of a region that is not calculated", convective("x", 5, 3, "", {{"elsewhere", 0}}),
       base.regions},
      {"edge of zero length", convective("z", 5, 3, "", {{"r1", 1}}), withZeroEdge},
  };
  for (const Case& c : cases) {
    auto conditions = base.conditions;
    conditions.push_back(c.extra);
    const AssembledSystem s = assembleSystem(c.regions, conditions, base.materials, base.mesh);
    EXPECT_EQ(s.csr.values, reference.csr.values) << c.what;
    EXPECT_EQ(s.csr.colIdx, reference.csr.colIdx) << c.what;
    EXPECT_EQ(s.F, reference.F) << c.what;
  }
}

// An id listed twice names the first region and the last material, in the
// checks as in the assembly: the edge below is in range only on the first
// region, and only the second listing of the material is a valid conductivity.
TEST(Assembly, ChecksAndAssemblyReadTheSameRecordForAnId) {
  SlabModel base;
  base.conditions = {convective("bc", 20, 5, "", {{"r1", 3}})};
  const AssembledSystem reference = assembleSystem(base.regions, base.conditions, base.materials, base.mesh);

  std::vector<CalcRegion> regions = base.regions;
  regions.push_back({"r1", "m1", {{0, 0}, {1, 0}, {0, 1}}});
  const std::vector<CalcMaterial> materials = {{"m1", -1.0}, {"m1", 1.0}};
  const AssembledSystem s = assembleSystem(regions, base.conditions, materials, base.mesh);
  EXPECT_EQ(s.csr.values, reference.csr.values);
  EXPECT_EQ(s.F, reference.F);
}

TEST(Assembly, NodeOnNoTriangleHasAnEmptyRow) {
  SlabModel m;
  m.conditions = {convective("bc", 20, 5, "", {{"r1", 0}})};
  m.mesh.nodes.push_back({500, 500});
  const AssembledSystem s = assembleSystem(m.regions, m.conditions, m.materials, m.mesh);
  const auto stray = static_cast<std::size_t>(s.N - 1);
  EXPECT_FALSE(s.cooMap.hasRow(s.N - 1));
  EXPECT_EQ(s.csr.rowPtr[stray], s.csr.rowPtr[stray + 1]);
  EXPECT_EQ(s.F[stray], 0.0);
  EXPECT_EQ(solveCholesky(s.cooMap, s.F, s.N)[stray], 0.0);
}

TEST(Assembly, Failures) {
  struct Case {
    const char* what;
    SlabModel model;
    ErrorType type;
    std::string message;
  };
  std::vector<Case> cases;
  {
    SlabModel m;  // reported before the missing edges
    m.regions[0].materialId = "gone";
    cases.push_back({"missing material", m, ErrorType::Assembly,
                     "Region \"r1\" references non-existent material \"gone\""});
  }
  {
    SlabModel m;
    m.conditions = {convective("bc", 20, 5, "", {})};
    cases.push_back(
        {"no edges", m, ErrorType::Assembly,
         "No boundary conditions have edges assigned. Assign at least one boundary condition to an edge."});
  }
  {
    SlabModel m;
    m.regions[0].vertices[0] = {0, 0.5};
    m.conditions = {convective("bc", 20, 5, "", {{"r1", 0}})};
    cases.push_back({"corner that is no node", m, ErrorType::Unknown, "Node not found at (0, 0.5)"});
  }
  for (const Case& c : cases) {
    const auto error = failureOf(
        [&] { assembleSystem(c.model.regions, c.model.conditions, c.model.materials, c.model.mesh); });
    ASSERT_TRUE(error) << c.what;
    EXPECT_EQ(error->type, c.type) << c.what;
    EXPECT_EQ(error->message, c.message) << c.what;
  }
}

// Inputs read from files that would break the engine's invariants are refused
// up front with a message naming the offender.
TEST(Assembly, RefusesInputsThatBreakInvariants) {
  struct Case {
    const char* what;
    void (*spoil)(SlabModel&);
    std::string messagePart;
  };
  const Case cases[] = {
      {"region index", [](SlabModel& m) { m.mesh.triangles[3].region_index = 1; },
       "Triangle 3 belongs to region index 1"},
      {"node index", [](SlabModel& m) { m.mesh.triangles[0].n2 = 99; }, "Triangle 0 uses node 99"},
      {"node coordinate", [](SlabModel& m) { m.mesh.nodes[7].y = std::numeric_limits<double>::quiet_NaN(); },
       "Mesh node 7"},
      {"region vertex",
       [](SlabModel& m) { m.regions[0].vertices[2].x = std::numeric_limits<double>::infinity(); },
       "Region \"r1\" has a vertex"},
      {"conductivity not a number",
       [](SlabModel& m) { m.materials[0].conductivity = std::numeric_limits<double>::quiet_NaN(); },
       "Material \"m1\" of region \"r1\" has the conductivity NaN"},
      {"negative conductivity", [](SlabModel& m) { m.materials[0].conductivity = -1; },
       "Material \"m1\" of region \"r1\" has the conductivity -1 W/(m·K); a conductivity must be a positive"},
      {"zero conductivity", [](SlabModel& m) { m.materials[0].conductivity = 0; }, "has the conductivity 0 "},
      {"conductivity beyond any solid", [](SlabModel& m) { m.materials[0].conductivity = 1e14; },
       "has the conductivity 100000000000000 W/(m·K)"},
      {"film coefficient not finite",
       [](SlabModel& m) { m.conditions[0].filmCoefficient = std::numeric_limits<double>::infinity(); },
       "Boundary condition \"bc\" has the film coefficient Infinity"},
      {"negative film coefficient", [](SlabModel& m) { m.conditions[0].filmCoefficient = -7.7; },
       "Boundary condition \"bc\" has the film coefficient -7.7 W/(m²·K); a film coefficient must be"},
      {"fixed temperature not a number",
       [](SlabModel& m) { m.conditions[1].temperature = std::numeric_limits<double>::quiet_NaN(); },
       "Boundary condition \"fix\" has the temperature NaN"},
      {"temperature near overflow", [](SlabModel& m) { m.conditions[1].temperature = 1e308; },
       "Boundary condition \"fix\" has the temperature 1e+308 °C; a temperature must lie above absolute "
       "zero"},
      {"ambient below absolute zero", [](SlabModel& m) { m.conditions[0].temperature = -1e308; },
       "Boundary condition \"bc\" has the temperature -1e+308 °C"},
      {"just below absolute zero", [](SlabModel& m) { m.conditions[1].temperature = -273.15; },
       "has the temperature -273.15 °C"},
      {"edge index too large", [](SlabModel& m) { m.conditions[0].edges[0].edgeIndex = 4; },
       "Boundary condition \"bc\" names edge 4 of region \"r1\", which has 4 edges"},
      {"negative edge index", [](SlabModel& m) { m.conditions[0].edges[0].edgeIndex = -1; }, "names edge -1"},
  };
  for (const Case& c : cases) {
    SlabModel m;
    m.conditions = {convective("bc", 20, 5, "", {{"r1", 0}}), fixedTemperature("fix", 0, {{"r1", 2}})};
    c.spoil(m);
    const auto error = failureOf([&] { assembleSystem(m.regions, m.conditions, m.materials, m.mesh); });
    ASSERT_TRUE(error) << c.what;
    EXPECT_EQ(error->type, ErrorType::Assembly) << c.what;
    EXPECT_NE(error->message.find(c.messagePart), std::string::npos) << c.what << ": " << error->message;
  }
}

// What stays allowed next to the refusals: a film coefficient of 0, a
// temperature just above absolute zero, values a condition's type does not
// use, and a material no region names.
TEST(Assembly, AcceptsTheBoundaryValuesAModelMayHold) {
  SlabModel m;
  CalcBoundaryCondition unused =
      convective("adiabatic", std::numeric_limits<double>::quiet_NaN(), -1, "", {{"r1", 1}});
  unused.type = "adiabatic";
  m.conditions = {convective("bc", -273.14, 0, "", {{"r1", 0}}), fixedTemperature("fix", 1e6, {{"r1", 2}}),
                  unused};
  m.materials.push_back({"spare", -1});
  EXPECT_FALSE(failureOf([&] { assembleSystem(m.regions, m.conditions, m.materials, m.mesh); }));
}

// A connected part that no convective or fixed-temperature term reaches has no
// defined temperature; the assembly says so instead of letting a solver answer 0 °C.
TEST(Assembly, UnreachedPartIsSingular) {
  const Mesh slab = gridMesh(evenly(0, 200, 4), evenly(0, 100, 2), kOneRegion);
  const Mesh apart =
      gridMesh(evenly(300, 400, 2), evenly(0, 100, 2), [](std::size_t, std::size_t) { return 1u; });
  const std::vector<CalcRegion> two = {rectangle("r1", "m1", 0, 0, 200, 100),
                                       rectangle("r2", "m1", 300, 0, 400, 100)};
  const std::vector<CalcMaterial> materials = {{"m1", 1.0}};
  CalcBoundaryCondition adiabatic = convective("a", 20, 5, "", {{"r1", 0}, {"r1", 2}});
  adiabatic.type = "adiabatic";

  struct Case {
    const char* what;
    std::vector<CalcRegion> regions;
    Mesh mesh;
    std::vector<CalcBoundaryCondition> conditions;
    std::int64_t nodeIndex;
  };
  const Case cases[] = {
      {"only adiabatic conditions", {two[0]}, slab, {adiabatic}, 0},
      {"a film coefficient of 0", {two[0]}, slab, {convective("bc", 20, 0, "", {{"r1", 0}})}, 0},
      {"a region touching no condition",
       two,
       testing::joined(slab, apart),
       {convective("bc", 20, 5, "", {{"r1", 0}})},
       15},
      {"the other region reached instead",
       two,
       testing::joined(slab, apart),
       {fixedTemperature("bc", 20, {{"r2", 1}})},
       0},
  };
  for (const Case& c : cases) {
    const auto error = failureOf([&] { assembleSystem(c.regions, c.conditions, materials, c.mesh); });
    ASSERT_TRUE(error) << c.what;
    EXPECT_EQ(error->type, ErrorType::SingularMatrix) << c.what;
    EXPECT_EQ(error->message, "Matrix is singular or not positive-definite") << c.what;
    EXPECT_EQ(error->nodeIndex, c.nodeIndex) << c.what;
  }

  // Both parts reached: no failure, and a stray node on no triangle is no part.
  Mesh both = testing::joined(slab, apart);
  both.nodes.push_back({900, 900});
  const std::vector<CalcBoundaryCondition> reached = {convective("bc", 20, 5, "", {{"r1", 0}}),
                                                      fixedTemperature("f", 0, {{"r2", 2}})};
  EXPECT_NO_THROW(assembleSystem(two, reached, materials, both));
}

}  // namespace
}  // namespace korvel::engine
