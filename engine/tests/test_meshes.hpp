// Hand-built structured meshes for the engine tests: grid nodes, each cell
// split into two counter-clockwise triangles.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "korvel/engine/mesh/mesh_types.hpp"
#include "korvel/engine/model/calc_records.hpp"

namespace korvel::engine::testing {

// Nodes at every (xs[i], ys[j]), numbered row by row from the bottom; cell
// (i, j) belongs to regionOfCell(i, j).
Mesh gridMesh(const std::vector<double>& xs, const std::vector<double>& ys,
              const std::function<std::uint32_t(std::size_t, std::size_t)>& regionOfCell);

// Evenly spaced coordinates from `from` to `to` in `steps` steps, both ends included.
std::vector<double> evenly(double from, double to, std::size_t steps);

// The second mesh's nodes and triangles appended to the first.
Mesh joined(const Mesh& first, const Mesh& second);

// A rectangle region with corners (x1, y1), (x2, y1), (x2, y2), (x1, y2):
// edge 0 is the bottom, 1 the right side, 2 the top, 3 the left side.
CalcRegion rectangle(std::string id, std::string materialId, double x1, double y1, double x2, double y2);

CalcBoundaryCondition convective(std::string id, double temperature, double h, std::string tag,
                                 std::vector<EdgeRef> edges);
CalcBoundaryCondition fixedTemperature(std::string id, double temperature, std::vector<EdgeRef> edges);

}  // namespace korvel::engine::testing
