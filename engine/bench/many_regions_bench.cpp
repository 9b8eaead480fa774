// Meshing of models whose cost lies in giving each triangle its region: many
// small regions set into a background, and one outline of very many vertices.
// Both are meshed as the page meshes them (default 5 mm edge, 20 degrees).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstddef>
#include <vector>

#include "korvel/engine/mesh/mesh_generation.hpp"

namespace {

using korvel::engine::InputRegion;
using korvel::engine::Mesh;
using korvel::engine::Point;

constexpr double kPi = 3.14159265358979323846;

std::vector<Point> circle(double cx, double cy, double radius, std::size_t vertices) {
  std::vector<Point> ring;
  ring.reserve(vertices);
  for (std::size_t i = 0; i < vertices; ++i) {
    const double angle = 2 * kPi * static_cast<double>(i) / static_cast<double>(vertices);
    ring.push_back({cx + radius * std::cos(angle), cy + radius * std::sin(angle)});
  }
  return ring;
}

// A background slab first, then `count` 32-gons of radius 10 mm in rows 25 mm apart.
std::vector<InputRegion> manySmallRegions(std::size_t count) {
  const auto columns = static_cast<std::size_t>(std::ceil(std::sqrt(static_cast<double>(count))));
  const double side = static_cast<double>(columns) * 25;
  std::vector<InputRegion> regions;
  regions.push_back(InputRegion{{{0, 0}, {side, 0}, {side, side}, {0, side}}});
  for (std::size_t i = 0; i < count; ++i) {
    const double x = 12.5 + 25 * static_cast<double>(i % columns);
    const double y = 12.5 + 25 * static_cast<double>(i / columns);
    regions.push_back(InputRegion{circle(x, y, 10, 32)});
  }
  return regions;
}

void report(benchmark::State& state, const Mesh& mesh) {
  state.counters["vertices"] = static_cast<double>(mesh.nodes.size());
  state.counters["triangles"] = static_cast<double>(mesh.triangles.size());
}

void meshManyRegions(benchmark::State& state) {
  const std::vector<InputRegion> regions = manySmallRegions(static_cast<std::size_t>(state.range(0)));
  Mesh mesh;
  for (auto _ : state) {
    mesh = korvel::engine::generateMesh(regions, 5, 20);
    benchmark::DoNotOptimize(mesh.triangles.data());
  }
  report(state, mesh);
}
BENCHMARK(meshManyRegions)->Arg(1000)->Arg(3000)->Unit(benchmark::kMillisecond)->Iterations(1);

void meshLongOutline(benchmark::State& state) {
  const std::vector<InputRegion> regions{
      InputRegion{circle(0, 0, 1000, static_cast<std::size_t>(state.range(0)))}};
  Mesh mesh;
  for (auto _ : state) {
    mesh = korvel::engine::generateMesh(regions, 5, 20);
    benchmark::DoNotOptimize(mesh.triangles.data());
  }
  report(state, mesh);
}
BENCHMARK(meshLongOutline)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
