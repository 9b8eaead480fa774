// Mesh settings to the triangulation's arguments.
#include "korvel/engine/mesh/mesh_generation.hpp"

#include <cmath>
#include <iterator>

#include "korvel/engine/mesh/triangulate.hpp"

namespace korvel::engine {

double refinementLevelToEdge(int level) {
  constexpr int kLevels = static_cast<int>(std::size(kRefinementEdgeByLevel));
  return level >= 1 && level <= kLevels ? kRefinementEdgeByLevel[level - 1] : kDefaultRefinementEdge;
}

double meshAreaBound(double maxEdgeLength, double maxArea) {
  if (maxArea > 0) return maxArea;
  return ((std::sqrt(3.0) / 4) * maxEdgeLength) * maxEdgeLength;
}

Mesh generateMesh(std::span<const InputRegion> regions, double maxEdgeLength, double minAngle,
                  double maxArea) {
  return triangulate(regions, meshAreaBound(maxEdgeLength, maxArea), minAngle, kRefinementVertexBudget);
}

}  // namespace korvel::engine
