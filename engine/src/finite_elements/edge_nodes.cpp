#include "korvel/engine/finite_elements/edge_nodes.hpp"

#include <algorithm>
#include <utility>

namespace korvel::engine {

std::vector<std::uint32_t> findNodesOnEdge(std::span<const Point> nodes, Point a, Point b) {
  const double dx = b.x - a.x;
  const double dy = b.y - a.y;
  const double lengthSquared = dx * dx + dy * dy;
  if (lengthSquared < 1e-12) return {};

  constexpr double kMaxOffsetSquared = 1e-4 * 1e-4;
  std::vector<std::pair<double, std::uint32_t>> found;
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    const double px = nodes[i].x - a.x;
    const double py = nodes[i].y - a.y;
    const double t = (px * dx + py * dy) / lengthSquared;
    if (t < -1e-6 || t > 1.000001) continue;
    const double rx = px - t * dx;
    const double ry = py - t * dy;
    if (rx * rx + ry * ry < kMaxOffsetSquared) {
      found.emplace_back(std::clamp(t, 0.0, 1.0), static_cast<std::uint32_t>(i));
    }
  }
  std::stable_sort(found.begin(), found.end(),
                   [](const auto& l, const auto& r) { return l.first < r.first; });

  std::vector<std::uint32_t> out;
  out.reserve(found.size());
  for (const auto& entry : found) out.push_back(entry.second);
  return out;
}

}  // namespace korvel::engine
