// The triangulation module's one operation: closed region outlines to a
// refined constrained Delaunay mesh with numbered nodes and owned triangles.
#pragma once

#include <cstdint>
#include <span>

#include "korvel/engine/mesh_types.hpp"

namespace korvel::engine {

// Fails with EngineFailure (ErrorType::Unknown) carrying the message texts of
// the wrapper ("Region 1 has fewer than 3 vertices", ...).
Mesh triangulate(std::span<const InputRegion> regions, double maxArea, double minAngleDeg,
                 std::uint32_t maxAdditionalVertices);

}  // namespace korvel::engine
