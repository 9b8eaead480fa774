// The square, long-thin and wall-corner details the analysis benchmarks run
// on, meshed once per size and kept for the whole run.
#pragma once

#include <cmath>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "korvel/engine/finite_elements/assembly.hpp"
#include "korvel/engine/mesh/mesh_generation.hpp"
#include "korvel/engine/mesh/triangulate.hpp"
#include "korvel/engine/model/calc_records.hpp"

namespace korvel::engine::bench {

enum Shape { Square = 0, LongThin = 1, Corner = 2 };

inline const char* shapeName(int shape) {
  return shape == Square ? "square" : shape == LongThin ? "long-thin" : "corner";
}

struct Detail {
  std::vector<CalcRegion> regions;
  std::vector<CalcMaterial> materials;
  std::vector<CalcBoundaryCondition> conditions;
  Mesh mesh;
};

// An outside corner of a wall, 1650 mm along each side: 300 mm of masonry
// inside 150 mm of insulation, exterior on the outer faces, interior on the
// inner ones. The L leaves a 1200 mm square notch inside the convex hull of
// the outlines (more than half the hull). Left unmeshed.
inline Detail wallCorner() {
  constexpr double kSide = 1650, kInsulation = 150, kInner = 450;
  Detail d;
  d.regions = {CalcRegion{"insulation",
                          "eps",
                          {{0, 0},
                           {kSide, 0},
                           {kSide, kInsulation},
                           {kInsulation, kInsulation},
                           {kInsulation, kSide},
                           {0, kSide}}},
               CalcRegion{"masonry",
                          "brick",
                          {{kInsulation, kInsulation},
                           {kSide, kInsulation},
                           {kSide, kInner},
                           {kInner, kInner},
                           {kInner, kSide},
                           {kInsulation, kSide}}}};
  d.materials = {{"brick", 0.8}, {"eps", 0.035}};
  d.conditions = {
      {"ext", ConditionType::Convective, -5, 25, "exterior", {{"insulation", 0}, {"insulation", 5}}},
      {"int", ConditionType::Convective, 20, 7.69, "interior", {{"masonry", 2}, {"masonry", 3}}}};
  return d;
}

// Square and long thin: two layers (masonry under insulation), interior
// below, exterior above. About 1.7 nodes per (edge length)² of area with a
// 20° angle bound; for the corner that area is its own, 1,282,500 mm².
inline Detail makeDetail(Shape shape, int thousandsOfNodes) {
  if (shape == Corner) {
    Detail d = wallCorner();
    const double edge = std::sqrt(1.7 * 1282500 / (thousandsOfNodes * 1000.0));
    d.mesh = generateMesh(toInputRegions(d.regions), edge, 20, 0);
    return d;
  }
  const double width = shape == Square ? 1000 : 4000;
  const double height = shape == Square ? 1000 : 100;
  const double split = height * 0.6;
  const double edge = std::sqrt(1.7 * width * height / (thousandsOfNodes * 1000.0));
  Detail d;
  d.regions = {CalcRegion{"masonry", "brick", {{0, 0}, {width, 0}, {width, split}, {0, split}}},
               CalcRegion{"insulation", "eps", {{0, split}, {width, split}, {width, height}, {0, height}}}};
  d.materials = {{"brick", 0.8}, {"eps", 0.035}};
  d.conditions = {{"int", ConditionType::Convective, 20, 7.69, "interior", {{"masonry", 0}}},
                  {"ext", ConditionType::Convective, -5, 25, "exterior", {{"insulation", 2}}}};
  // Up to 100k nodes as the page meshes (its vertex budget caps the 100k
  // details at about 100,000 nodes); past it with a budget of its own.
  const auto budget = static_cast<std::uint32_t>(thousandsOfNodes) * 1200;
  d.mesh = thousandsOfNodes <= 100
               ? generateMesh(toInputRegions(d.regions), edge, 20, 0)
               : triangulate(toInputRegions(d.regions), meshAreaBound(edge, 0), 20, budget);
  return d;
}

inline const Detail& detail(Shape shape, int thousands) {
  static std::map<std::pair<int, int>, Detail> cache;
  auto key = std::make_pair(static_cast<int>(shape), thousands);
  auto it = cache.find(key);
  if (it == cache.end()) it = cache.emplace(key, makeDetail(shape, thousands)).first;
  return it->second;
}

inline AssembledSystem assemble(const Detail& d) {
  return assembleSystem(d.regions, d.conditions, d.materials, d.mesh);
}

}  // namespace korvel::engine::bench
