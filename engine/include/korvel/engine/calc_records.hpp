// The reduced records the run pipeline hands to the engine: regions of the
// calculated layers (position = region index of the mesh), boundary
// conditions without emissivity, and materials as id and conductivity.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "korvel/engine/mesh_types.hpp"

namespace korvel::engine {

// Edge k of a region runs from vertex k to vertex (k + 1) mod n.
struct EdgeRef {
  std::string regionId;
  std::int64_t edgeIndex = 0;
};

struct CalcRegion {
  std::string id;
  std::string materialId;
  std::vector<Point> vertices;  // mm, ring closed implicitly
};

// `type` is "convective", "fixed_temp", "adiabatic", "combined" or another word.
struct CalcBoundaryCondition {
  std::string id;
  std::string type;
  double temperature = 0;      // °C
  double filmCoefficient = 0;  // W/(m² K)
  std::string tag;             // "interior", "exterior", "adiabatic" or another word
  std::vector<EdgeRef> edges;
};

struct CalcMaterial {
  std::string id;
  double conductivity = 0;  // W/(m K)
};

// The outlines alone, in the same order, as the mesher takes them.
std::vector<InputRegion> toInputRegions(std::span<const CalcRegion> regions);

}  // namespace korvel::engine
