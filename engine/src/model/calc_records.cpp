#include "korvel/engine/model/calc_records.hpp"

namespace korvel::engine {

std::vector<InputRegion> toInputRegions(std::span<const CalcRegion> regions) {
  std::vector<InputRegion> out;
  out.reserve(regions.size());
  for (const CalcRegion& region : regions) out.push_back(InputRegion{region.vertices});
  return out;
}

RecordIndex::RecordIndex(std::span<const CalcRegion> regions, std::span<const CalcMaterial> materials)
    : regions_(regions) {
  std::unordered_map<std::string_view, double> byId;
  for (const CalcMaterial& material : materials) byId[material.id] = material.conductivity;
  conductivity_.reserve(regions.size());
  regionById_.reserve(regions.size());
  for (const CalcRegion& region : regions) {
    const auto it = byId.find(region.materialId);
    conductivity_.push_back(it == byId.end() ? std::nullopt : std::optional<double>(it->second));
    regionById_.try_emplace(region.id, &region);
  }
}

const CalcRegion* RecordIndex::findRegion(std::string_view id) const {
  const auto it = regionById_.find(id);
  return it == regionById_.end() ? nullptr : it->second;
}

}  // namespace korvel::engine
