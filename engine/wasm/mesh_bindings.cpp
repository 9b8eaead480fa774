// The triangulation module's functions for the page: `triangulate` reads the
// region records, the quality functions read packed typed arrays. Every
// answer is a value ({ok: true, ...} or a failure), never an exception.
#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <string>
#include <vector>

#include "boundary.hpp"
#include "korvel/engine/errors.hpp"
#include "korvel/engine/mesh_generation.hpp"
#include "korvel/engine/triangulate.hpp"

namespace korvel::wasm {
namespace {

using emscripten::val;

bool isArray(const val& value) {
  return val::global("Array").call<bool>("isArray", value);
}

bool isObject(const val& value) {
  return !value.isNull() && !value.isUndefined() && (value.typeOf().as<std::string>() == "object");
}

double readNumber(const val& record, const char* field, const std::string& where) {
  const val value = record[field];
  if (value.typeOf().as<std::string>() != "number") {
    engine::throwPlain(where + "." + field + ": expected a number");
  }
  return value.as<double>();
}

// The reader of the `regions` argument: names the field or shape it missed.
std::vector<engine::InputRegion> readRegions(const val& regions) {
  if (!isArray(regions)) engine::throwPlain("regions: expected an array of {vertices} records");
  const auto count = regions["length"].as<unsigned>();
  std::vector<engine::InputRegion> out(count);
  for (unsigned i = 0; i < count; ++i) {
    const std::string where = "regions[" + std::to_string(i) + "]";
    const val region = regions[i];
    if (!isObject(region)) engine::throwPlain(where + ": expected a {vertices} record");
    const val vertices = region["vertices"];
    if (!isArray(vertices)) engine::throwPlain(where + ".vertices: expected an array of {x, y} points");
    const auto n = vertices["length"].as<unsigned>();
    out[i].vertices.reserve(n);
    for (unsigned j = 0; j < n; ++j) {
      const std::string pointWhere = where + ".vertices[" + std::to_string(j) + "]";
      const val point = vertices[j];
      if (!isObject(point)) engine::throwPlain(pointWhere + ": expected an {x, y} point");
      const double x = readNumber(point, "x", pointWhere);
      const double y = readNumber(point, "y", pointWhere);
      out[i].vertices.push_back({x, y});
    }
  }
  return out;
}

// Nodes as x0, y0, x1, y1, ...; triangles as n0, n1, n2, region per triangle.
engine::Mesh readPackedMesh(const val& nodes, const val& triangles) {
  const std::vector<double> xy = vectorFrom<double>(nodes);
  const std::vector<std::uint32_t> corners = vectorFrom<std::uint32_t>(triangles);
  if (xy.size() % 2 != 0) engine::throwPlain("nodes: expected x, y pairs");
  if (corners.size() % 4 != 0)
    engine::throwPlain("triangles: expected n0, n1, n2, region_index per triangle");
  engine::Mesh mesh;
  mesh.nodes.reserve(xy.size() / 2);
  for (std::size_t i = 0; i < xy.size(); i += 2) mesh.nodes.push_back({xy[i], xy[i + 1]});
  mesh.triangles.reserve(corners.size() / 4);
  for (std::size_t i = 0; i < corners.size(); i += 4) {
    for (std::size_t k = 0; k < 3; ++k) {
      if (corners[i + k] >= mesh.nodes.size()) {
        engine::throwPlain("triangles[" + std::to_string(i / 4) + "] names node " +
                           std::to_string(corners[i + k]) + " of " + std::to_string(mesh.nodes.size()));
      }
    }
    mesh.triangles.push_back({corners[i], corners[i + 1], corners[i + 2], corners[i + 3]});
  }
  return mesh;
}

val triangulateBinding(val regions, double maxArea, double minAngleDeg, double maxAdditionalVertices) {
  return guarded([&] {
    const std::vector<engine::InputRegion> input = readRegions(regions);
    const auto budget = maxAdditionalVertices >= 4294967295.0 ? 4294967295u
                        : maxAdditionalVertices > 0 ? static_cast<std::uint32_t>(maxAdditionalVertices)
                                                    : 0u;
    const engine::Mesh mesh = engine::triangulate(input, maxArea, minAngleDeg, budget);
    std::vector<double> xy;
    xy.reserve(2 * mesh.nodes.size());
    for (const engine::Point& p : mesh.nodes) xy.insert(xy.end(), {p.x, p.y});
    std::vector<std::uint32_t> corners;
    corners.reserve(4 * mesh.triangles.size());
    for (const engine::Triangle& t : mesh.triangles)
      corners.insert(corners.end(), {t.n0, t.n1, t.n2, t.region_index});
    val out = val::object();
    out.set("nodes", typedArrayCopy<double>(xy));
    out.set("triangles", typedArrayCopy<std::uint32_t>(corners));
    return out;
  });
}

val computeMeshQualityBinding(val nodes, val triangles) {
  return guarded([&] {
    const engine::MeshQuality q = engine::computeMeshQuality(readPackedMesh(nodes, triangles));
    val out = val::object();
    out.set("minAngle", q.minAngle);
    out.set("maxAngle", q.maxAngle);
    out.set("avgAngle", q.avgAngle);
    out.set("maxAspectRatio", q.maxAspectRatio);
    out.set("badTriangles", q.badTriangles);
    out.set("totalTriangles", q.totalTriangles);
    return out;
  });
}

val computeTriMinAnglesBinding(val nodes, val triangles) {
  return guarded([&] {
    const std::vector<double> angles = engine::computeTriMinAngles(readPackedMesh(nodes, triangles));
    val out = val::object();
    out.set("angles", typedArrayCopy<double>(angles));
    return out;
  });
}

}  // namespace
}  // namespace korvel::wasm

EMSCRIPTEN_BINDINGS(korvel_mesh) {
  emscripten::function("triangulate", &korvel::wasm::triangulateBinding);
  emscripten::function("computeMeshQuality", &korvel::wasm::computeMeshQualityBinding);
  emscripten::function("computeTriMinAngles", &korvel::wasm::computeTriMinAnglesBinding);
}
