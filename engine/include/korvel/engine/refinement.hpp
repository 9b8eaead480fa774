// Ruppert-style Delaunay refinement of a constrained Delaunay triangulation.
#pragma once

#include <cstdint>

#include "korvel/engine/cdt.hpp"

namespace korvel::engine {

struct RefinementOptions {
  // Turned into the bound 1/(2 sin θ) on circumradius over shortest edge;
  // no angle bound when sin θ is exactly 0.
  double minAngleDeg = 20;
  // Largest allowed triangle area; not greater than 0 means none.
  double maxArea = 0;
  // Refinement stops, without error, once it has added this many vertices.
  std::uint32_t maxAdditionalVertices = 0;
};

// Refines every bounded triangle (inside the hull, whether or not inside a
// constraint ring); constraint and hull edges are split where encroached.
// Returns the number of vertices added. Throws TriangulationFault when a
// point cannot be placed.
std::uint32_t refine(ConstrainedDelaunay& cdt, const RefinementOptions& options);

}  // namespace korvel::engine
