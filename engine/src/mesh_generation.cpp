// Mesh settings to the triangulation's arguments.
#include "korvel/engine/mesh_generation.hpp"

#include <cmath>

#include "korvel/engine/triangulate.hpp"

namespace korvel::engine {

double refinementLevelToEdge(int level) {
  switch (level) {
    case 1: return 20;
    case 2: return 10;
    case 3: return 5;
    case 4: return 2.5;
    case 5: return 1;
    default: return 5;
  }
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
