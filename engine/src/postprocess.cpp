/*
 * Derives result quantities from a solved nodal temperature field: a heat flux per triangle, the
 * heat flow through the interior side and a U-factor, the temperature range, and the interior
 * surface temperature factor with its coldest point. computePostProcess checks the model and that
 * there is one temperature per mesh node, then works through these in turn. chooseSides picks the
 * interior and exterior conditions, and forEachEdge walks the edges of those conditions as ordered
 * runs of mesh nodes.
 */
#include "korvel/engine/postprocess.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "boundary_term.hpp"
#include "element_geometry.hpp"
#include "korvel/engine/edge_nodes.hpp"
#include "korvel/engine/errors.hpp"
#include "model_checks.hpp"

namespace korvel::engine {
namespace {

using ConditionList = std::vector<const CalcBoundaryCondition*>;

std::vector<HeatFlux> heatFluxes(const RecordIndex& records, const Mesh& mesh, std::span<const double> T) {
  std::vector<HeatFlux> out;
  out.reserve(mesh.triangles.size());
  for (const Triangle& tri : mesh.triangles) {
    const ElementGeometry g = elementGeometry(mesh, tri);
    // Triangles below kMinElementArea get zero flux instead of a division by a near-zero area; one
    // entry per triangle keeps the output aligned with mesh.triangles.
    if (g.area < kMinElementArea) {
      out.push_back(HeatFlux{0, 0});
      continue;
    }
    const double t0 = T[tri.n0], t1 = T[tri.n1], t2 = T[tri.n2];
    // The linear field's gradient is constant on the triangle; dividing the b and c sums by twice
    // the area gives dT/dx and dT/dy.
    const double gx = (g.b[0] * t0 + g.b[1] * t1 + g.b[2] * t2) / (2 * g.area);
    const double gy = (g.c[0] * t0 + g.c[1] * t1 + g.c[2] * t2) / (2 * g.area);
    const double k = records.conductivity(tri.region_index).value_or(1.0);  // a missing material counts as 1
    out.push_back(HeatFlux{-k * gx, -k * gy});
  }
  return out;
}

struct Sides {
  ConditionList interior;
  ConditionList exterior;
};

// Tagged sides; a missing side falls back to the hottest (interior) or the
// coldest (exterior) convective condition with edges, when there are two or more.
Sides chooseSides(std::span<const CalcBoundaryCondition> conditions) {
  Sides sides;
  for (const CalcBoundaryCondition& bc : conditions) {
    if (bc.tag == "interior") sides.interior.push_back(&bc);
    if (bc.tag == "exterior") sides.exterior.push_back(&bc);
  }
  // With both sides tagged the tags win and no fallback runs.
  if (!sides.interior.empty() && !sides.exterior.empty()) return sides;

  ConditionList convective;
  for (const CalcBoundaryCondition& bc : conditions) {
    if (boundaryTerm(bc.type) == BoundaryTerm::Film && !bc.edges.empty()) convective.push_back(&bc);
  }
  if (convective.size() < 2) return sides;
  // Stable sort keeps input order among equal temperatures, so the first listed wins a tie.
  std::stable_sort(convective.begin(), convective.end(),
                   [](const auto* a, const auto* b) { return a->temperature > b->temperature; });
  if (sides.interior.empty()) sides.interior = {convective.front()};
  if (sides.exterior.empty()) sides.exterior = {convective.back()};
  return sides;
}

// Calls visit(nodes of the edge, from a to b) for every edge of the conditions
// whose region is listed.
template <class Visit>
void forEachEdge(const RecordIndex& records, const ConditionList& conditions, const Mesh& mesh,
                 Visit&& visit) {
  for (const CalcBoundaryCondition* bc : conditions) {
    records.forEachEdge(*bc, [&](const RegionEdge& edge) {
      visit(*bc, findNodesOnEdge(mesh.nodes, edge.from(), edge.to()));
    });
  }
}

}  // namespace

PostProcessResult computePostProcess(std::span<const CalcRegion> regions,
                                     std::span<const CalcBoundaryCondition> conditions,
                                     std::span<const CalcMaterial> materials, const Mesh& mesh,
                                     std::span<const double> temperatures) {
  const RecordIndex records(regions, materials);
  checkModelInputs(records, conditions, mesh);
  if (temperatures.size() != mesh.nodes.size()) {
    throwAssembly("Expected " + std::to_string(mesh.nodes.size()) +
                  " temperatures (one per mesh node), got " + std::to_string(temperatures.size()));
  }
  const auto& T = temperatures;
  PostProcessResult result;
  result.heat_fluxes = heatFluxes(records, mesh, T);

  const Sides sides = chooseSides(conditions);
  const bool bothSides = !sides.interior.empty() && !sides.exterior.empty();
  double dT = bothSides ? sides.interior.front()->temperature - sides.exterior.front()->temperature : 1.0;
  // A missing side or a difference under 0.01 in size leaves dT at 1, so the U-factor never
  // divides by almost zero.
  if (std::fabs(dT) < 0.01) dT = 1.0;

  double Q = 0, Lsum = 0;
  forEachEdge(records, sides.interior, mesh, [&](const CalcBoundaryCondition& bc, const auto& nodes) {
    // Consecutive nodes bound one segment; an edge with fewer than two nodes adds nothing.
    for (std::size_t s = 0; s + 1 < nodes.size(); ++s) {
      const auto i = nodes[s], j = nodes[s + 1];
      const double L = distanceMetres(mesh.nodes[i], mesh.nodes[j]);
      Lsum += L;
      // E.g. film coefficient 7.7, condition at 20, node temperatures 18 and 16 and length 0.5
      // give 7.7 × 3 × 0.5 = 11.55, and with dT 20 the U-factor is 11.55 / (0.5 × 20) = 1.155.
      Q += bc.filmCoefficient * (bc.temperature - (T[i] + T[j]) / 2) * L;
    }
  });
  result.u_factor = Lsum > 0 ? std::fabs(Q) / (Lsum * std::fabs(dT)) : 0.0;
  result.total_heat_flow = Q;

  result.temperatures.assign(T.begin(), T.end());
  result.min_temp = std::numeric_limits<double>::infinity();
  result.max_temp = -std::numeric_limits<double>::infinity();
  // With no mesh nodes the range stays at +infinity and -infinity.
  for (double t : T) {
    result.min_temp = std::min(result.min_temp, t);
    result.max_temp = std::max(result.max_temp, t);
  }

  if (bothSides) {
    const double Ti = sides.interior.front()->temperature;
    const double Te = sides.exterior.front()->temperature;
    const double r = Ti - Te;
    if (std::fabs(r) > 0.01) {
      std::vector<std::uint8_t> seen(mesh.nodes.size(), 0);
      std::optional<std::uint32_t> coldest;
      forEachEdge(records, sides.interior, mesh, [&](const CalcBoundaryCondition&, const auto& nodes) {
        for (std::uint32_t node : nodes) {
          // Nodes shared by adjacent edges are checked once; strict < keeps the first node found
          // among equal temperatures.
          if (seen[node]) continue;
          seen[node] = 1;
          if (!coldest || T[node] < T[*coldest]) coldest = node;
        }
      });
      if (coldest) {
        result.min_interior_surface_temp = T[*coldest];
        // E.g. Ti 20, Te 0 and a coldest interior node at 14 give (14 − 0) / 20 = 0.7.
        result.frsi = (T[*coldest] - Te) / r;
        result.frsi_point = mesh.nodes[*coldest];
      }
    }
  }
  return result;
}

}  // namespace korvel::engine
