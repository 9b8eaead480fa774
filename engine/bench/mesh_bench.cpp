// Meshing speed: vertices and triangles produced per second for meshes of
// about 10k and 100k vertices, and the process's peak memory; and a concave
// wall corner as the page meshes it at its 10 mm and 5 mm levels.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <vector>

#include "bench_details.hpp"
#include "korvel/engine/mesh/mesh_generation.hpp"
#include "korvel/engine/mesh/triangulate.hpp"

namespace {

using korvel::engine::InputRegion;
using korvel::engine::Mesh;

// A 1000 x 500 mm wall section with an insulation layer and a window-like
// frame set into it, meshed at 20 degrees under an area bound.
std::vector<InputRegion> wallDetail() {
  return {
      InputRegion{{{0, 0}, {1000, 0}, {1000, 500}, {0, 500}}},
      InputRegion{{{0, 50}, {1000, 50}, {1000, 150}, {0, 150}}},
      InputRegion{
          {{400, 200}, {600, 200}, {600, 450}, {560, 450}, {560, 240}, {440, 240}, {440, 450}, {400, 450}}},
  };
}

double peakResidentMiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;  // ru_maxrss is in KiB on Linux
}

void report(benchmark::State& state, std::size_t vertices, std::size_t triangles) {
  const auto iterations = static_cast<double>(state.iterations());
  state.counters["vertices"] = static_cast<double>(vertices);
  state.counters["triangles"] = static_cast<double>(triangles);
  state.counters["vertices/s"] =
      benchmark::Counter(static_cast<double>(vertices) * iterations, benchmark::Counter::kIsRate);
  state.counters["triangles/s"] =
      benchmark::Counter(static_cast<double>(triangles) * iterations, benchmark::Counter::kIsRate);
  state.counters["peakRSS_MiB"] = peakResidentMiB();
}

void meshWall(benchmark::State& state) {
  const double maxArea = static_cast<double>(state.range(0)) / 100.0;
  const std::vector<InputRegion> regions = wallDetail();
  std::size_t vertices = 0, triangles = 0;
  for (auto _ : state) {
    const Mesh mesh =
        korvel::engine::triangulate(regions, maxArea, 20, korvel::engine::kRefinementVertexBudget);
    vertices = mesh.nodes.size();
    triangles = mesh.triangles.size();
    benchmark::DoNotOptimize(mesh.nodes.data());
  }
  report(state, vertices, triangles);
}

// Area bounds (in hundredths of mm²) giving about 10k and 100k vertices.
BENCHMARK(meshWall)->Arg(4000)->Arg(400)->Unit(benchmark::kMillisecond);

// The argument is the maximum edge length in mm.
void meshCorner(benchmark::State& state) {
  const auto regions = korvel::engine::toInputRegions(korvel::engine::bench::wallCorner().regions);
  const auto edge = static_cast<double>(state.range(0));
  std::size_t vertices = 0, triangles = 0;
  for (auto _ : state) {
    const Mesh mesh = korvel::engine::generateMesh(regions, edge, 20);
    vertices = mesh.nodes.size();
    triangles = mesh.triangles.size();
    benchmark::DoNotOptimize(mesh.nodes.data());
  }
  report(state, vertices, triangles);
}

BENCHMARK(meshCorner)->Arg(10)->Arg(5)->Unit(benchmark::kMillisecond);

}  // namespace
