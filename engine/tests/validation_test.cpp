// The two reference cases of EN ISO 10211 Annex A through the whole engine:
// mesher, assembly, both processor solvers, post-processing.
#include "korvel/engine/validation_cases.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "analysis_pipeline.hpp"

namespace korvel::engine {
namespace {

using testing::runPipeline;
using testing::Solver;

TEST(ValidationCases, AnalyticSolutionOfCaseA1) {
  const AnalyticCase1 a = analyticCase1();
  EXPECT_DOUBLE_EQ(a.L2D, 0.6956521739130437);
  ASSERT_EQ(a.temperatures.size(), 3u);
  EXPECT_EQ(a.temperatures[0].label, "T_si (y=0)");
  EXPECT_DOUBLE_EQ(a.temperatures[0].T, 11.304347826086955);
  EXPECT_DOUBLE_EQ(a.temperatures[1].T, 7.826086956521737);
  EXPECT_DOUBLE_EQ(a.temperatures[2].T, 4.347826086956522);
}

TEST(ValidationCases, NodeTemperatureAtTakesTheNearestNodeWithin1mm) {
  Mesh mesh;
  mesh.nodes = {{0, 0}, {1, 0}, {1, 0}, {10, 10}};
  const std::vector<double> T = {1, 2, 3, 4};
  EXPECT_EQ(nodeTemperatureAt(mesh, T, 0.9, 0), 2.0);  // the first of two equally near nodes
  EXPECT_EQ(nodeTemperatureAt(mesh, T, 10, 11), 4.0);  // exactly 1 mm away
  EXPECT_FALSE(nodeTemperatureAt(mesh, T, 10, 11.01));
  EXPECT_FALSE(nodeTemperatureAt(Mesh{}, {}, 0, 0));
}

class ValidationWithSolver : public ::testing::TestWithParam<Solver> {};

TEST_P(ValidationWithSolver, CaseA1MatchesTheAnalyticalL2D) {
  const ValidationCaseModel model = buildCase1();
  const auto run = runPipeline(model, GetParam());
  const double L2D = run.results.total_heat_flow / 20;
  const double reference = analyticCase1().L2D;
  EXPECT_LE(std::fabs(L2D - reference), reference * 0.005);
  EXPECT_NEAR(L2D, reference, 1e-9 * reference);  // a linear field is represented exactly
  for (const AnalyticTemperature& point : analyticCase1().temperatures) {
    const auto T = nodeTemperatureAt(run.mesh, run.results.temperatures, 200, point.y);
    ASSERT_TRUE(T) << point.label;
    EXPECT_NEAR(*T, point.T, 0.1) << point.label;
  }
}

TEST_P(ValidationWithSolver, CaseA2MatchesTheNineReferenceTemperatures) {
  const ValidationCaseModel model = buildCase2();
  const auto run = runPipeline(model, GetParam());
  ASSERT_EQ(model.referenceTemperatures.size(), 9u);
  for (const ReferenceTemperature& point : model.referenceTemperatures) {
    const auto T = nodeTemperatureAt(run.mesh, run.results.temperatures, point.x, point.y);
    ASSERT_TRUE(T) << point.label;
    EXPECT_LE(std::fabs(*T - point.reference), point.tolerance) << point.label << ": " << *T;
  }
  // The standard's own figure for the total heat flow of case A.2.
  EXPECT_NEAR(run.results.total_heat_flow, 9.5, 0.1);
}

INSTANTIATE_TEST_SUITE_P(BothProcessorSolvers, ValidationWithSolver,
                         ::testing::Values(Solver::Cholesky, Solver::CG), [](const auto& info) {
                           return std::string(info.param == Solver::Cholesky ? "Cholesky" : "CG");
                         });

}  // namespace
}  // namespace korvel::engine
