// Connected parts of a mesh that no boundary term reaches. Such a part has no
// defined temperature: its block of the matrix is singular and its
// right-hand side 0, so a solver would quietly answer 0 °C there.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "korvel/engine/mesh/mesh_types.hpp"

namespace korvel::engine {

// Parts are joined through the triangles that add to the matrix (area of at
// least kMinElementArea); nodes on no such triangle belong to no part. A part
// is anchored when one of its nodes is marked in `anchored`. Returns the
// lowest node of the first part without an anchor.
std::optional<std::int64_t> firstUnanchoredNode(const Mesh& mesh, std::span<const std::uint8_t> anchored);

}  // namespace korvel::engine
