// Requests that would read outside their lists or that the GPU cannot hold
// are refused before anything is created on the GPU.
#include <gtest/gtest.h>

#include <limits>

#include "gpu_harness.hpp"

namespace korvel::gpu {
namespace {

using testing::CsrSystem;

// A valid 3 × 3 system that each case breaks in one place.
CsrSystem validSystem() {
  return CsrSystem{{2, -1, -1, 2, -1, -1, 2}, {0, 1, 0, 1, 2, 1, 2}, {0, 2, 5, 7}, {1, 0, 1}};
}

struct BadRequest {
  const char* name;
  void (*breakIt)(CsrSystem&, std::uint64_t& n, std::uint64_t& maxIter);
  const char* expected;  // a part of the refusal text
};

class RefusedRequests : public ::testing::TestWithParam<BadRequest> {};

TEST_P(RefusedRequests, AreRefusedBeforeAnyGpuWork) {
  CsrSystem system = validSystem();
  std::uint64_t n = 3, maxIter = 0;
  GetParam().breakIt(system, n, maxIter);
  ResourceTally tally;
  SolveOptions options;
  options.tally = &tally;
  const GpuSolveResult result = tracedSolve(
      SolveRequest{system.values, system.colIdx, system.rowPtr, system.rhs, n, maxIter, 1e-10}, options);
  EXPECT_FALSE(result.ok);
  EXPECT_TRUE(result.error.starts_with("Invalid GPU solve request: ")) << result.error;
  EXPECT_NE(result.error.find(GetParam().expected), std::string::npos) << result.error;
  EXPECT_EQ(tally.createdObjects(), 0) << "no Vulkan instance may be created";
}

constexpr double kInf = std::numeric_limits<double>::infinity();

INSTANTIATE_TEST_SUITE_P(
    Checks, RefusedRequests,
    ::testing::Values(
        BadRequest{"RowPtrTooShort", [](CsrSystem& s, auto&, auto&) { s.rowPtr.pop_back(); },
                   "rowPtr has 3 entries, expected n + 1 = 4"},
        BadRequest{"RowPtrTooLong", [](CsrSystem& s, auto&, auto&) { s.rowPtr.push_back(7); },
                   "rowPtr has 5 entries"},
        BadRequest{"RowPtrNotFromZero",
                   [](CsrSystem& s, auto&, auto&) {
                     s.rowPtr = {1, 2, 5, 7};
                   },
                   "rowPtr must start at 0"},
        BadRequest{"RowPtrDecreasing",
                   [](CsrSystem& s, auto&, auto&) {
                     s.rowPtr = {0, 5, 2, 7};
                   },
                   "rowPtr decreases at entry 2"},
        BadRequest{"ValuesShort", [](CsrSystem& s, auto&, auto&) { s.values.pop_back(); },
                   "values has 6 entries, expected rowPtr[n] = 7"},
        BadRequest{"ColIdxLong", [](CsrSystem& s, auto&, auto&) { s.colIdx.push_back(0); },
                   "colIdx has 8 entries, expected rowPtr[n] = 7"},
        BadRequest{"RhsShort", [](CsrSystem& s, auto&, auto&) { s.rhs.pop_back(); },
                   "rhs has 2 entries, expected n = 3"},
        BadRequest{"RhsLong", [](CsrSystem& s, auto&, auto&) { s.rhs.push_back(1); }, "rhs has 4 entries"},
        BadRequest{"ColumnOutOfRange", [](CsrSystem& s, auto&, auto&) { s.colIdx[4] = 3; },
                   "column index 3 at entry 4 is not below n = 3"},
        BadRequest{"NotFiniteValue", [](CsrSystem& s, auto&, auto&) { s.values[3] = kInf; },
                   "matrix value at entry 3"},
        BadRequest{"ValueBeyondFloats", [](CsrSystem& s, auto&, auto&) { s.values[0] = 1e39; },
                   "matrix value at entry 0"},
        BadRequest{"NaNLoad",
                   [](CsrSystem& s, auto&, auto&) { s.rhs[2] = std::numeric_limits<double>::quiet_NaN(); },
                   "right-hand side at entry 2"},
        BadRequest{"TooManyUnknowns", [](CsrSystem&, std::uint64_t& n, auto&) { n = 16'776'961; },
                   "16776961 unknowns exceed the GPU limit of 16776960"},
        BadRequest{"HugeN",
                   [](CsrSystem&, std::uint64_t& n, auto&) { n = std::numeric_limits<std::uint64_t>::max(); },
                   "unknowns exceed the GPU limit"},
        BadRequest{"TooManyStoredEntries", [](CsrSystem& s, auto&, auto&) { s.rowPtr[3] = 16'777'217; },
                   "16777217 stored entries exceed the GPU limit of 16777216"},
        BadRequest{"IterationCapAboveCeiling",
                   [](CsrSystem&, auto&, std::uint64_t& maxIter) { maxIter = 100'000'001; },
                   "iteration cap 100000001 exceeds the limit of 100000000"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RefusedRequests, ToleranceThatWouldAcceptTheStartVector) {
  const CsrSystem system = validSystem();
  for (const double tolerance : {kInf, 1e300, 1.0, -1.0, std::numeric_limits<double>::quiet_NaN()}) {
    ResourceTally tally;
    SolveOptions options;
    options.tally = &tally;
    const GpuSolveResult result = tracedSolve(
        SolveRequest{system.values, system.colIdx, system.rowPtr, system.rhs, 3, 0, tolerance}, options);
    EXPECT_FALSE(result.ok) << tolerance;
    EXPECT_NE(result.error.find("the convergence tolerance"), std::string::npos) << result.error;
    EXPECT_NE(result.error.find("give a positive number below 1"), std::string::npos) << result.error;
    EXPECT_EQ(tally.createdObjects(), 0);
  }
}

TEST(AcceptedRequests, ValidSystemIsSolved) {
  const CsrSystem system = validSystem();
  const GpuSolveResult result = gpuSolve(system.values, system.colIdx, system.rowPtr, system.rhs, 3, 0, 0);
  ASSERT_TRUE(result.ok) << result.error;
  for (double x : result.value) EXPECT_NEAR(x, 1.0, 1e-12);
}

}  // namespace
}  // namespace korvel::gpu
