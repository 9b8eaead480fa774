#include "korvel/engine/validation_cases.hpp"

#include <limits>
#include <utility>

namespace korvel::engine {
namespace {

// Corners (x1, y1), (x2, y1), (x2, y2), (x1, y2): edge 0 is the bottom, edge 2 the top.
CalcRegion box(std::string id, std::string materialId, double x1, double x2, double y1, double y2) {
  return CalcRegion{std::move(id), std::move(materialId), {{x1, y1}, {x2, y1}, {x2, y2}, {x1, y2}}};
}

CalcBoundaryCondition convective(std::string id, double temperature, double h, std::string tag,
                                 std::vector<EdgeRef> edges) {
  return CalcBoundaryCondition{std::move(id), "convective", temperature, h, std::move(tag), std::move(edges)};
}

}  // namespace

ValidationCaseModel buildCase1() {
  ValidationCaseModel model;
  model.regions = {CalcRegion{"case1-r1", "case1-mat", {{0, 0}, {400, 0}, {400, 200}, {0, 200}}}};
  model.materials = {CalcMaterial{"case1-mat", 1}};
  model.bcs = {convective("case1-bc-int", 20, 4, "interior", {{"case1-r1", 0}}),
               convective("case1-bc-ext", 0, 8, "exterior", {{"case1-r1", 2}})};
  return model;
}

ValidationCaseModel buildCase2() {
  ValidationCaseModel model;
  // The standard's detail: a concrete slab over the whole top, a wooden block
  // at the top left, an aluminium L (left strip with its short leg at
  // y 35-36.5, and the bottom strip), insulation everywhere else. The region
  // ids are labels only; the material column decides.
  model.regions = {
      box("case2-insul-body1", "case2-mat-cork", 15, 500, 1.5, 35),
      box("case2-insul-body2", "case2-mat-cork", 15, 500, 35, 36.5),
      box("case2-insul-body3", "case2-mat-cork", 15, 500, 36.5, 41.5),
      box("case2-concrete-slab", "case2-mat-concrete", 15, 500, 41.5, 47.5),
      box("case2-air-left", "case2-mat-aluminum", 0, 1.5, 0, 36.5),
      box("case2-bottom-strip", "case2-mat-aluminum", 1.5, 500, 0, 1.5),
      box("case2-concrete-left", "case2-mat-cork", 1.5, 15, 1.5, 35),
      box("case2-cork-gap", "case2-mat-aluminum", 1.5, 15, 35, 36.5),
      box("case2-wood", "case2-mat-wood", 0, 15, 36.5, 41.5),
      box("case2-aluminum", "case2-mat-concrete", 0, 15, 41.5, 47.5),
  };
  model.materials = {{"case2-mat-concrete", 1.15},
                     {"case2-mat-cork", 0.029},
                     {"case2-mat-wood", 0.12},
                     {"case2-mat-aluminum", 230}};
  model.bcs = {
      convective("case2-bc-int", 20, 1 / 0.11, "interior",
                 {{"case2-air-left", 0}, {"case2-bottom-strip", 0}}),
      convective("case2-bc-ext", 0, 1 / 0.06, "exterior",
                 {{"case2-concrete-slab", 2}, {"case2-aluminum", 2}}),
  };
  model.referenceTemperatures = {
      {"A", 0, 47.5, 7.1, 0.1},   {"B", 500, 47.5, 0.8, 0.1}, {"C", 0, 41.5, 7.9, 0.1},
      {"D", 15, 41.5, 6.3, 0.1},  {"E", 500, 41.5, 0.8, 0.1}, {"F", 0, 36.5, 16.4, 0.1},
      {"G", 15, 36.5, 16.3, 0.1}, {"H", 0, 0, 16.8, 0.1},     {"I", 500, 0, 18.3, 0.1},
  };
  return model;
}

AnalyticCase1 analyticCase1() {
  const double Rsi = 0.25, Rse = 0.125, slab = 0.2 / 1;
  const double q = 20 / (Rsi + slab + Rse);
  const double Tsi = 20 - Rsi * q;
  return AnalyticCase1{
      q * 0.4 / 20,
      {{"T_si (y=0)", 0, Tsi}, {"T_mid (y=100)", 100, Tsi - 0.1 * q}, {"T_se (y=200)", 200, 0 + Rse * q}}};
}

std::optional<double> nodeTemperatureAt(const Mesh& mesh, std::span<const double> temperatures, double x,
                                        double y) {
  std::optional<std::size_t> nearest;
  double best = std::numeric_limits<double>::infinity();
  for (std::size_t i = 0; i < mesh.nodes.size() && i < temperatures.size(); ++i) {
    const double dx = mesh.nodes[i].x - x, dy = mesh.nodes[i].y - y;
    const double d2 = dx * dx + dy * dy;
    if (d2 < best) best = d2, nearest = i;
  }
  if (!nearest || best > 1.0) return std::nullopt;
  return temperatures[*nearest];
}

}  // namespace korvel::engine
