#include "korvel/engine/finite_elements/assembly.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine_failure_matchers.hpp"
#include "korvel/engine/linear_algebra/cg.hpp"
#include "korvel/engine/linear_algebra/ldlt.hpp"
#include "shared_fixture.hpp"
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
  without.conditions[0].type = ConditionType::Adiabatic;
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
  free.conditions[0].type = ConditionType::Adiabatic;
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
  CalcBoundaryCondition adiabatic = convective("a", 5, 3, "", {{"r1", 2}});
  adiabatic.type = ConditionType::Adiabatic;
  const Case cases[] = {
      {"adiabatic with edges", adiabatic, base.regions},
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

// A combined condition acts through its film coefficient, which already holds
// its radiative share: the system is the convective one's to the bit.
TEST(Assembly, CombinedConditionActsAsConvective) {
  SlabModel convectiveModel;
  convectiveModel.conditions = {convective("int", 20, 7.69, "interior", {{"r1", 0}}),
                                convective("ext", 0, 25, "exterior", {{"r1", 2}})};
  SlabModel combinedModel = convectiveModel;
  combinedModel.conditions[0].type = ConditionType::Combined;
  const AssembledSystem a = assembleSystem(convectiveModel.regions, convectiveModel.conditions,
                                           convectiveModel.materials, convectiveModel.mesh);
  const AssembledSystem b = assembleSystem(combinedModel.regions, combinedModel.conditions,
                                           combinedModel.materials, combinedModel.mesh);
  EXPECT_EQ(b.csr.values, a.csr.values);
  EXPECT_EQ(b.csr.colIdx, a.csr.colIdx);
  EXPECT_EQ(b.F, a.F);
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

// What stays allowed next to the refusals: a film coefficient of 0, a
// temperature just above absolute zero, values a condition's type does not
// use, and a material no region names.
TEST(Assembly, AcceptsTheBoundaryValuesAModelMayHold) {
  SlabModel m;
  CalcBoundaryCondition unused =
      convective("adiabatic", std::numeric_limits<double>::quiet_NaN(), -1, "", {{"r1", 1}});
  unused.type = ConditionType::Adiabatic;
  m.conditions = {convective("bc", -273.14, 0, "", {{"r1", 0}}), fixedTemperature("fix", 1e6, {{"r1", 2}}),
                  unused};
  m.materials.push_back({"spare", -1});
  EXPECT_FALSE(failureOf([&] { assembleSystem(m.regions, m.conditions, m.materials, m.mesh); }));
}

// Both parts of a model reached: no failure, and a stray node on no triangle is no part.
TEST(Assembly, EveryPartReachedIsNotSingular) {
  const Mesh slab = gridMesh(evenly(0, 200, 4), evenly(0, 100, 2), kOneRegion);
  const Mesh apart =
      gridMesh(evenly(300, 400, 2), evenly(0, 100, 2), [](std::size_t, std::size_t) { return 1u; });
  const std::vector<CalcRegion> two = {rectangle("r1", "m1", 0, 0, 200, 100),
                                       rectangle("r2", "m1", 300, 0, 400, 100)};
  const std::vector<CalcMaterial> materials = {{"m1", 1.0}};
  Mesh both = testing::joined(slab, apart);
  both.nodes.push_back({900, 900});
  const std::vector<CalcBoundaryCondition> reached = {convective("bc", 20, 5, "", {{"r1", 0}}),
                                                      fixedTemperature("f", 0, {{"r2", 2}})};
  EXPECT_NO_THROW(assembleSystem(two, reached, materials, both));
}

// The models of the cases shared with the page's assembly tests.
struct FixtureModel {
  std::vector<CalcRegion> regions;
  std::vector<CalcMaterial> materials;
  std::vector<CalcBoundaryCondition> conditions;
  Mesh mesh;
};

double numberFrom(const nlohmann::json& value) {
  if (!value.is_object()) return value.get<double>();
  const auto text = value.at("number").get<std::string>();
  if (text == "NaN") return std::numeric_limits<double>::quiet_NaN();
  if (text == "Infinity") return std::numeric_limits<double>::infinity();
  if (text == "-Infinity") return -std::numeric_limits<double>::infinity();
  throw std::invalid_argument("no number: " + text);
}

Point pointFrom(const nlohmann::json& p) {
  return Point{numberFrom(p.at("x")), numberFrom(p.at("y"))};
}

// The case's model with its changes made at their JSON pointers.
FixtureModel modelOf(const nlohmann::json& fixture, const nlohmann::json& c) {
  nlohmann::json json = fixture.at("models").at(c.at("model").get<std::string>());
  for (const auto& change : c.value("set", nlohmann::json::array())) {
    json[nlohmann::json::json_pointer(change.at(0).get<std::string>())] = change.at(1);
  }
  FixtureModel m;
  for (const auto& r : json.at("regions")) {
    CalcRegion region{r.at("id").get<std::string>(), r.at("materialId").get<std::string>(), {}};
    for (const auto& p : r.at("vertices")) region.vertices.push_back(pointFrom(p));
    m.regions.push_back(region);
  }
  for (const auto& k : json.at("materials")) {
    m.materials.push_back({k.at("id").get<std::string>(), numberFrom(k.at("conductivity"))});
  }
  for (const auto& b : json.at("conditions")) {
    CalcBoundaryCondition condition{
        b.at("id").get<std::string>(),   conditionTypeFromWord(b.at("type").get<std::string>()).value(),
        numberFrom(b.at("temperature")), numberFrom(b.at("filmCoefficient")),
        b.at("tag").get<std::string>(),  {}};
    for (const auto& e : b.at("edges")) {
      condition.edges.push_back({e.at("regionId").get<std::string>(), e.at("edgeIndex").get<std::int64_t>()});
    }
    m.conditions.push_back(condition);
  }
  for (const auto& p : json.at("mesh").at("nodes")) m.mesh.nodes.push_back(pointFrom(p));
  for (const auto& t : json.at("mesh").at("triangles")) {
    m.mesh.triangles.push_back({t.at("n0").get<std::uint32_t>(), t.at("n1").get<std::uint32_t>(),
                                t.at("n2").get<std::uint32_t>(), t.at("region_index").get<std::uint32_t>()});
  }
  return m;
}

TEST(Assembly, SharedSystems) {
  const auto fixture = testing::readSharedFixture("assembly_cases.json");
  ASSERT_FALSE(fixture.at("systems").empty());
  for (const auto& c : fixture.at("systems")) {
    const auto what = c.at("what").get<std::string>();
    const FixtureModel m = modelOf(fixture, c);
    const AssembledSystem s = assembleSystem(m.regions, m.conditions, m.materials, m.mesh);
    EXPECT_EQ(s.csr.rowPtr, c.at("rowPtr").get<std::vector<std::int32_t>>()) << what;
    for (const auto& e : c.at("entries")) {
      const auto row = e.at(0).get<std::int32_t>(), col = e.at(1).get<std::int32_t>();
      ASSERT_TRUE(hasEntry(s.cooMap, row, col)) << what << ": " << row << "," << col;
      EXPECT_DOUBLE_EQ(entry(s.cooMap, row, col), e.at(2).get<double>()) << what << ": " << row << "," << col;
    }
    expectCsrMatchesRowMap(s);
  }
}

// Inputs that would break the engine's invariants (as files may hold them) are
// refused up front with a message naming the offender; a part of the model
// that no convective or fixed-temperature term reaches has no defined
// temperature, and the assembly says so instead of letting a solver answer 0 °C.
TEST(Assembly, SharedRefusals) {
  const auto fixture = testing::readSharedFixture("assembly_cases.json");
  ASSERT_FALSE(fixture.at("refusals").empty());
  for (const auto& c : fixture.at("refusals")) {
    const auto what = c.at("what").get<std::string>();
    const FixtureModel m = modelOf(fixture, c);
    const auto error = failureOf([&] { assembleSystem(m.regions, m.conditions, m.materials, m.mesh); });
    ASSERT_TRUE(error) << what;
    const auto type = c.at("errorType").get<std::string>();
    EXPECT_EQ(type == "Error" ? "unknown" : type, errorTypeName(error->type)) << what;
    if (c.contains("message")) {
      EXPECT_EQ(error->message, c.at("message").get<std::string>()) << what;
    }
    if (c.contains("messageContains")) {
      EXPECT_NE(error->message.find(c.at("messageContains").get<std::string>()), std::string::npos)
          << what << ": " << error->message;
    }
    if (c.contains("nodeIndex")) {
      EXPECT_EQ(error->nodeIndex, c.at("nodeIndex").get<std::int64_t>()) << what;
    }
  }
}

}  // namespace
}  // namespace korvel::engine
