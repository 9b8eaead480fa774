// Refusal of inputs that would break the engine's invariants (indices out of
// range, values that are not finite). The engine is reached by data read from
// files, so these are checked before any work instead of trusted.
#pragma once

#include <span>
#include <string>

#include "korvel/engine/calc_records.hpp"
#include "korvel/engine/mesh_types.hpp"

namespace korvel::engine {

// Mesh nodes finite, triangle corners and region indices in range, region
// vertices finite, conductivities of the regions' materials finite, edge
// indices of edges on listed regions in range, and temperature and film
// coefficient finite wherever the system uses them. Fails with AssemblyError.
// The first region with this id, or null (an edge on a region that is not
// calculated is skipped by its users).
const CalcRegion* findRegion(std::span<const CalcRegion> regions, const std::string& id);

void checkModelInputs(std::span<const CalcRegion> regions, std::span<const CalcBoundaryCondition> conditions,
                      std::span<const CalcMaterial> materials, const Mesh& mesh);

}  // namespace korvel::engine
