#include "korvel/engine/calc_records.hpp"

namespace korvel::engine {

std::vector<InputRegion> toInputRegions(std::span<const CalcRegion> regions) {
  std::vector<InputRegion> out;
  out.reserve(regions.size());
  for (const CalcRegion& region : regions) out.push_back(InputRegion{region.vertices});
  return out;
}

}  // namespace korvel::engine
