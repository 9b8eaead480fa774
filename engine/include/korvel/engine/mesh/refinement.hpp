// Ruppert-style Delaunay refinement of a constrained Delaunay triangulation.
#pragma once

#include <cstdint>

#include "korvel/engine/mesh/cdt.hpp"
#include "korvel/engine/mesh/region_locator.hpp"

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

// Refines the bounded triangles that `domain` gives to a region (every
// bounded triangle when it is null); constraint and hull edges are split
// where a vertex of such a triangle encroaches them. The faces outside every
// region (the notch between a concave outline and the hull, a hole) are
// left as they are: they get vertices only where a segment they share with
// the model is split. Returns the number of vertices added. Throws
// TriangulationFault when a point cannot be placed.
std::uint32_t refine(ConstrainedDelaunay& cdt, const RefinementOptions& options,
                     const RegionLocator* domain = nullptr);

}  // namespace korvel::engine
