#include "korvel/engine/model/validation_cases.hpp"

#include <limits>

#include "korvel/engine/model/validation_case_data.hpp"

namespace korvel::engine {

// The run settings, the models and the analytical figures live in
// engine/data/validation_cases.json,
// which the page reads as well.
ValidationRunSettings validationRunSettings() {
  return validation_data::kRunSettings;
}

ValidationCaseModel buildCase1() {
  return validation_data::case1();
}

ValidationCaseModel buildCase2() {
  return validation_data::case2();
}

AnalyticCase1 analyticCase1() {
  return validation_data::analyticCase1();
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
