// The triangulation module's one operation: closed region outlines to a
// refined constrained Delaunay mesh of the regions, with owned triangles and
// numbered nodes, each node a corner of some triangle.
#pragma once

#include <cstdint>
#include <span>

#include "korvel/engine/mesh_types.hpp"

namespace korvel::engine {

// Refinement for a minimum angle above about 34 degrees need not end: it
// spends the whole vertex budget and leaves a worse mesh than 20 degrees
// would. Every caller's angle (a file's included) is held within 0..34;
// below 0 or not a number counts as 0, no angle bound.
inline constexpr double kMaxMinAngle = 34;
double clampedMinAngle(double degrees);

// Fails with EngineFailure (ErrorType::Unknown) carrying the message texts of
// the wrapper ("Region 1 has fewer than 3 vertices", ...).
Mesh triangulate(std::span<const InputRegion> regions, double maxArea, double minAngleDeg,
                 std::uint32_t maxAdditionalVertices);

}  // namespace korvel::engine
