#include "test_meshes.hpp"

#include <utility>

namespace korvel::engine::testing {

Mesh gridMesh(const std::vector<double>& xs, const std::vector<double>& ys,
              const std::function<std::uint32_t(std::size_t, std::size_t)>& regionOfCell) {
  Mesh mesh;
  for (double y : ys) {
    for (double x : xs) mesh.nodes.push_back(Point{x, y});
  }
  const auto node = [&](std::size_t i, std::size_t j) {
    return static_cast<std::uint32_t>(j * xs.size() + i);
  };
  for (std::size_t j = 0; j + 1 < ys.size(); ++j) {
    for (std::size_t i = 0; i + 1 < xs.size(); ++i) {
      const std::uint32_t region = regionOfCell(i, j);
      mesh.triangles.push_back(Triangle{node(i, j), node(i + 1, j), node(i + 1, j + 1), region});
      mesh.triangles.push_back(Triangle{node(i, j), node(i + 1, j + 1), node(i, j + 1), region});
    }
  }
  return mesh;
}

std::vector<double> evenly(double from, double to, std::size_t steps) {
  std::vector<double> out;
  for (std::size_t k = 0; k <= steps; ++k)
    out.push_back(from + (to - from) * static_cast<double>(k) / static_cast<double>(steps));
  out.back() = to;
  return out;
}

Mesh joined(const Mesh& first, const Mesh& second) {
  Mesh out = first;
  const auto offset = static_cast<std::uint32_t>(first.nodes.size());
  out.nodes.insert(out.nodes.end(), second.nodes.begin(), second.nodes.end());
  for (Triangle t : second.triangles) {
    t.n0 += offset;
    t.n1 += offset;
    t.n2 += offset;
    out.triangles.push_back(t);
  }
  return out;
}

CalcRegion rectangle(std::string id, std::string materialId, double x1, double y1, double x2, double y2) {
  return CalcRegion{std::move(id), std::move(materialId), {{x1, y1}, {x2, y1}, {x2, y2}, {x1, y2}}};
}

CalcBoundaryCondition convective(std::string id, double temperature, double h, std::string tag,
                                 std::vector<EdgeRef> edges) {
  return CalcBoundaryCondition{std::move(id),  ConditionType::Convective, temperature, h,
                               std::move(tag), std::move(edges)};
}

CalcBoundaryCondition fixedTemperature(std::string id, double temperature, std::vector<EdgeRef> edges) {
  return CalcBoundaryCondition{std::move(id),   ConditionType::FixedTemperature, temperature, 0, "",
                               std::move(edges)};
}

}  // namespace korvel::engine::testing
