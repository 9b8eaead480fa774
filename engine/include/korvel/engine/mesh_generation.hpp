// Mesh settings to triangulation arguments, the node lookup by coordinate key,
// and the mesh-quality figures.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "korvel/engine/mesh_types.hpp"

namespace korvel::engine {

inline constexpr std::uint32_t kRefinementVertexBudget = 100000;

double refinementLevelToEdge(int level);

// maxArea when positive, else the area of an equilateral triangle of side maxEdgeLength.
double meshAreaBound(double maxEdgeLength, double maxArea);

Mesh generateMesh(std::span<const InputRegion> regions, double maxEdgeLength, double minAngle = 20,
                  double maxArea = 0);

// "x,y" with exactly 8 decimals each, halves rounded away from zero.
std::string coordinateKey(double x, double y);

struct MeshQuality {
  double minAngle = 0, maxAngle = 0, avgAngle = 0, maxAspectRatio = 0;
  double badTriangles = 0, totalTriangles = 0;
};

MeshQuality computeMeshQuality(const Mesh& mesh);
std::vector<double> computeTriMinAngles(const Mesh& mesh);

}  // namespace korvel::engine
