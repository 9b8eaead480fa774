#include "model_checks.hpp"

#include <cmath>
#include <string>
#include <unordered_map>

#include "korvel/engine/errors.hpp"

namespace korvel::engine {
namespace {

std::string quoted(const std::string& text) {
  return "\"" + text + "\"";
}

bool finitePoint(const Point& p) {
  return std::isfinite(p.x) && std::isfinite(p.y);
}

void checkMesh(std::size_t regionCount, const Mesh& mesh) {
  for (std::size_t i = 0; i < mesh.nodes.size(); ++i) {
    if (!finitePoint(mesh.nodes[i])) {
      throwAssembly("Mesh node " + std::to_string(i) + " has a coordinate that is not a finite number");
    }
  }
  const std::size_t nodeCount = mesh.nodes.size();
  for (std::size_t t = 0; t < mesh.triangles.size(); ++t) {
    const Triangle& tri = mesh.triangles[t];
    if (tri.region_index >= regionCount) {
      throwAssembly("Triangle " + std::to_string(t) + " belongs to region index " +
                    std::to_string(tri.region_index) + ", but " + std::to_string(regionCount) +
                    " regions were given");
    }
    for (std::uint32_t node : {tri.n0, tri.n1, tri.n2}) {
      if (node >= nodeCount) {
        throwAssembly("Triangle " + std::to_string(t) + " uses node " + std::to_string(node) +
                      ", but the mesh has " + std::to_string(nodeCount) + " nodes");
      }
    }
  }
}

}  // namespace

const CalcRegion* findRegion(std::span<const CalcRegion> regions, const std::string& id) {
  for (const CalcRegion& region : regions) {
    if (region.id == id) return &region;
  }
  return nullptr;
}

void checkModelInputs(std::span<const CalcRegion> regions, std::span<const CalcBoundaryCondition> conditions,
                      std::span<const CalcMaterial> materials, const Mesh& mesh) {
  checkMesh(regions.size(), mesh);

  std::unordered_map<std::string, double> conductivity;
  for (const CalcMaterial& material : materials) conductivity[material.id] = material.conductivity;
  for (const CalcRegion& region : regions) {
    for (const Point& vertex : region.vertices) {
      if (!finitePoint(vertex)) {
        throwAssembly("Region " + quoted(region.id) + " has a vertex that is not a finite number");
      }
    }
    auto it = conductivity.find(region.materialId);
    if (it != conductivity.end() && !std::isfinite(it->second)) {
      throwAssembly("Material " + quoted(region.materialId) +
                    " has a conductivity that is not a finite number");
    }
  }

  for (const CalcBoundaryCondition& bc : conditions) {
    if (bc.edges.empty()) continue;
    const bool convective = bc.type == "convective";
    if ((convective || bc.type == "fixed_temp") && !std::isfinite(bc.temperature)) {
      throwAssembly("Boundary condition " + quoted(bc.id) + " has a temperature that is not a finite number");
    }
    if (convective && !std::isfinite(bc.filmCoefficient)) {
      throwAssembly("Boundary condition " + quoted(bc.id) +
                    " has a film coefficient that is not a finite number");
    }
    for (const EdgeRef& edge : bc.edges) {
      const CalcRegion* region = findRegion(regions, edge.regionId);
      if (!region) continue;  // a region that is not calculated: the edge is skipped later
      const auto count = static_cast<std::int64_t>(region->vertices.size());
      if (edge.edgeIndex < 0 || edge.edgeIndex >= count) {
        throwAssembly("Boundary condition " + quoted(bc.id) + " names edge " +
                      std::to_string(edge.edgeIndex) + " of region " + quoted(region->id) + ", which has " +
                      std::to_string(count) + " edges");
      }
    }
  }
}

}  // namespace korvel::engine
