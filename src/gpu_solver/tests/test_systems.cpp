#include "test_systems.hpp"

#include <cmath>
#include <map>
#include <stdexcept>

#include "korvel/engine/finite_elements/assembly.hpp"
#include "korvel/engine/linear_algebra/ldlt.hpp"
#include "korvel/engine/linear_algebra/row_map.hpp"
#include "korvel/engine/mesh/mesh_generation.hpp"
#include "korvel/engine/model/calc_records.hpp"
#include "korvel/engine/model/validation_cases.hpp"

namespace korvel::gpu::testing {

namespace {

// Rows built as column → value maps, then packed in ascending column order.
class SystemBuilder {
 public:
  explicit SystemBuilder(std::uint32_t n) : rows_(n), rhs_(n, 0.0) {}
  void conductance(std::uint32_t a, std::uint32_t b, double g) {
    rows_[a][a] += g;
    rows_[b][b] += g;
    rows_[a][b] -= g;
    rows_[b][a] -= g;
  }
  void film(std::uint32_t node, double h, double temperature) {
    rows_[node][node] += h;
    rhs_[node] += h * temperature;
  }
  CsrSystem build() const {
    CsrSystem system;
    system.rowPtr.push_back(0);
    for (const auto& row : rows_) {
      for (const auto& [col, value] : row) {
        system.colIdx.push_back(col);
        system.values.push_back(value);
      }
      system.rowPtr.push_back(static_cast<std::uint32_t>(system.values.size()));
    }
    system.rhs = rhs_;
    return system;
  }

 private:
  std::vector<std::map<std::uint32_t, double>> rows_;
  std::vector<double> rhs_;
};

}  // namespace

CsrSystem wall1d(std::uint32_t n, double k) {
  SystemBuilder builder(n);
  for (std::uint32_t i = 0; i + 1 < n; ++i) builder.conductance(i, i + 1, k);
  builder.film(0, 1 / 0.13, 20);
  builder.film(n - 1, 1 / 0.04, 0);
  return builder.build();
}

CsrSystem grid2d(std::uint32_t nx, std::uint32_t ny) {
  SystemBuilder builder(nx * ny);
  auto node = [nx](std::uint32_t i, std::uint32_t j) { return j * nx + i; };
  for (std::uint32_t j = 0; j < ny; ++j) {
    for (std::uint32_t i = 0; i < nx; ++i) {
      if (i + 1 < nx) builder.conductance(node(i, j), node(i + 1, j), 1.0);
      if (j + 1 < ny) builder.conductance(node(i, j), node(i, j + 1), 1.0);
    }
    builder.film(node(0, j), 0.5, 20);
    builder.film(node(nx - 1, j), 0.25, -5);
  }
  return builder.build();
}

namespace {

CsrSystem assembled(const std::vector<engine::CalcRegion>& regions,
                    const std::vector<engine::CalcBoundaryCondition>& conditions,
                    const std::vector<engine::CalcMaterial>& materials, double maxEdgeLength) {
  const engine::Mesh mesh = engine::generateMesh(engine::toInputRegions(regions), maxEdgeLength, 20, 0);
  const engine::AssembledSystem system = engine::assembleSystem(regions, conditions, materials, mesh);
  CsrSystem csr;
  csr.values = system.csr.values;
  csr.colIdx.assign(system.csr.colIdx.begin(), system.csr.colIdx.end());
  csr.rowPtr.assign(system.csr.rowPtr.begin(), system.csr.rowPtr.end());
  csr.rhs = system.F;
  return csr;
}

}  // namespace

CsrSystem meshedWall(double maxEdgeLength) {
  const std::vector<engine::CalcRegion> regions = {
      {"wall", "concrete", {{0, 0}, {1000, 0}, {1000, 250}, {0, 250}}}};
  const std::vector<engine::CalcMaterial> materials = {{"concrete", 1.15}};
  const std::vector<engine::CalcBoundaryCondition> conditions = {
      {"inside", engine::ConditionType::Convective, 20, 1 / 0.13, "interior", {{"wall", 0}}},
      {"outside", engine::ConditionType::Convective, 0, 1 / 0.04, "exterior", {{"wall", 2}}},
  };
  return assembled(regions, conditions, materials, maxEdgeLength);
}

CsrSystem caseA2(double maxEdgeLength) {
  const engine::ValidationCaseModel model = engine::buildCase2();
  return assembled(model.regions, model.bcs, model.materials, maxEdgeLength);
}

std::vector<double> directSolve(const CsrSystem& system) {
  const auto n = static_cast<std::int32_t>(system.n());
  engine::RowMap rows(n);
  for (std::int32_t row = 0; row < n; ++row) {
    for (std::uint32_t j = system.rowPtr[row]; j < system.rowPtr[row + 1]; ++j) {
      rows.add(row, static_cast<std::int32_t>(system.colIdx[j]), system.values[j]);
    }
  }
  return engine::solveCholesky(rows, system.rhs, n);
}

double relativeDifference(const std::vector<double>& a, const std::vector<double>& b) {
  if (a.size() != b.size()) throw std::invalid_argument("vectors of different lengths");
  double diff = 0, norm = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    diff += (a[i] - b[i]) * (a[i] - b[i]);
    norm += b[i] * b[i];
  }
  return std::sqrt(diff / norm);
}

}  // namespace korvel::gpu::testing
