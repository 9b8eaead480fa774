// The reduced records the run pipeline hands to the engine: regions of the
// calculated layers (position = region index of the mesh), boundary
// conditions without emissivity, and materials as id and conductivity.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "korvel/engine/mesh/mesh_types.hpp"
#include "korvel/engine/model/condition_types.hpp"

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

struct CalcBoundaryCondition {
  std::string id;
  ConditionType type = ConditionType::Adiabatic;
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

// Edge k of a region, from vertex k to vertex k + 1 (k already checked).
struct RegionEdge {
  const CalcRegion& region;
  std::size_t index;
  Point from() const { return region.vertices[index]; }
  Point to() const { return region.vertices[(index + 1) % region.vertices.size()]; }
};

// The lookups every pass over the records needs, built once per engine call:
// the conductivity of each region's material (the last material listed with
// an id wins) and the region an edge reference names (the first region with
// the id). The records must outlive the index.
class RecordIndex {
 public:
  RecordIndex(std::span<const CalcRegion> regions, std::span<const CalcMaterial> materials);

  std::span<const CalcRegion> regions() const { return regions_; }
  // None when the region's material is missing.
  std::optional<double> conductivity(std::size_t region) const { return conductivity_[region]; }
  // The first region with this id, or null: an edge on a region that is not
  // calculated is skipped by every pass.
  const CalcRegion* findRegion(std::string_view id) const;

  // Calls visit(const CalcRegion&, std::int64_t edgeIndex) for every edge of
  // bc on a listed region, in the order of the condition's list.
  template <class Visit>
  void forEachReference(const CalcBoundaryCondition& bc, Visit&& visit) const {
    for (const EdgeRef& edge : bc.edges) {
      if (const CalcRegion* region = findRegion(edge.regionId)) visit(*region, edge.edgeIndex);
    }
  }

  // The same as RegionEdge, for edges whose indices are known to be in range.
  template <class Visit>
  void forEachEdge(const CalcBoundaryCondition& bc, Visit&& visit) const {
    forEachReference(bc, [&](const CalcRegion& region, std::int64_t k) {
      visit(RegionEdge{region, static_cast<std::size_t>(k)});
    });
  }

 private:
  std::span<const CalcRegion> regions_;
  std::vector<std::optional<double>> conductivity_;
  std::unordered_map<std::string_view, const CalcRegion*> regionById_;
};

}  // namespace korvel::engine
