// Mesh nodes lying on a region edge, shared by the assembly, the
// post-processing and the result checks.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "korvel/engine/mesh/mesh_types.hpp"

namespace korvel::engine {

// Nodes within 1e-4 mm of the segment a-b (parameter t from -1e-6 to
// 1.000001), ordered from a to b; equal positions keep node order. Empty for
// a segment shorter than 1e-6 mm.
std::vector<std::uint32_t> findNodesOnEdge(std::span<const Point> nodes, Point a, Point b);

}  // namespace korvel::engine
