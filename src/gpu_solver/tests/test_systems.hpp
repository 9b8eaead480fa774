// Symmetric positive-definite test systems in the compressed-row form the
// solver takes, and their 64-bit solution by the engine's direct solver.
#pragma once

#include <cstdint>
#include <vector>

namespace korvel::gpu::testing {

struct CsrSystem {
  std::vector<double> values;
  std::vector<std::uint32_t> colIdx;
  std::vector<std::uint32_t> rowPtr;
  std::vector<double> rhs;
  std::uint64_t n() const { return rhs.size(); }
};

// A wall of n nodes in a row: conductance `k` between neighbours, a film of
// 1/0.13 to 20 °C on the first node and of 1/0.04 to 0 °C on the last.
CsrSystem wall1d(std::uint32_t n, double k);

// A nx × ny grid of nodes (the 5-point stencil of conduction), with films to
// 20 °C along the left column and to -5 °C along the right one.
CsrSystem grid2d(std::uint32_t nx, std::uint32_t ny);

// A system from the engine's mesher and assembly: validation case A.2 meshed
// with the given maximum edge length (mm).
CsrSystem caseA2(double maxEdgeLength);

// A 1000 × 250 mm concrete wall from the mesher and assembly, films on its
// two long sides.
CsrSystem meshedWall(double maxEdgeLength);

// The 64-bit reference: LDLᵀ with a fill-reducing ordering.
std::vector<double> directSolve(const CsrSystem& system);

// ‖a − b‖ / ‖b‖.
double relativeDifference(const std::vector<double>& a, const std::vector<double>& b);

}  // namespace korvel::gpu::testing
