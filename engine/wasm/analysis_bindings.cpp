// The analysis functions of the engine module: assembly, post-processing and
// the processor solvers. Records come in as plain objects, meshes and systems
// as typed arrays; every large array goes out as a typed array with its own
// buffer, so that the worker can transfer it to the page.
#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "boundary.hpp"
#include "korvel/engine/assembly.hpp"
#include "korvel/engine/cg.hpp"
#include "korvel/engine/cuthill_mckee.hpp"
#include "korvel/engine/errors.hpp"
#include "korvel/engine/ldlt.hpp"
#include "korvel/engine/number_text.hpp"
#include "korvel/engine/postprocess.hpp"

namespace korvel::wasm {
namespace {

using emscripten::val;
using engine::throwAssembly;
using engine::throwPlain;

// ---- records in --------------------------------------------------------------

// A field that is not a number reads as NaN, which the engine's input checks
// refuse where the value matters.
double numberField(const val& object, const char* key) {
  const val v = object[key];
  return v.isNumber() ? v.as<double>() : std::numeric_limits<double>::quiet_NaN();
}

std::string textField(const val& object, const char* key) {
  const val v = object[key];
  if (v.isString()) return v.as<std::string>();
  if (v.isUndefined() || v.isNull()) return "";
  return val::global("String")(v).as<std::string>();
}

std::vector<val> listOf(const val& list, const char* what) {
  if (!list.isArray()) throwPlain(std::string(what) + " is not a list");
  const auto length = list["length"].as<unsigned>();
  std::vector<val> out;
  out.reserve(length);
  for (unsigned i = 0; i < length; ++i) out.push_back(list[i]);
  return out;
}

// The elements of a JavaScript array field; a missing field is an empty list.
std::vector<val> listField(const val& object, const char* key, const char* what) {
  const val list = object[key];
  if (list.isUndefined() || list.isNull()) return {};
  return listOf(list, what);
}

bool isObject(const val& v) {
  return v.typeOf().as<std::string>() == "object" && !v.isNull();
}

std::vector<engine::CalcRegion> regionsFrom(const val& list) {
  std::vector<engine::CalcRegion> out;
  for (const val& item : listOf(list, "The region list")) {
    if (!isObject(item)) throwPlain("A region record is not an object");
    engine::CalcRegion region{textField(item, "id"), textField(item, "materialId"), {}};
    for (const val& p : listField(item, "vertices", "A region's vertex list")) {
      if (!isObject(p)) throwPlain("A region vertex is not a point");
      region.vertices.push_back(engine::Point{numberField(p, "x"), numberField(p, "y")});
    }
    out.push_back(std::move(region));
  }
  return out;
}

// A value that is no whole number (or one beyond what an index can hold)
// names no edge: refused here with the value as given.
std::int64_t edgeIndexFrom(const val& ref, const std::string& conditionId) {
  const double index = numberField(ref, "edgeIndex");
  if (!std::isfinite(index) || index != std::floor(index) || std::fabs(index) > 9.0e15) {
    throwAssembly("Boundary condition \"" + conditionId + "\" names the edge " +
                  engine::shortestNumberText(index) +
                  ", which is not an edge number: edges are counted 0, 1, 2, ... along a region's outline");
  }
  return static_cast<std::int64_t>(index);
}

std::vector<engine::CalcBoundaryCondition> conditionsFrom(const val& list) {
  std::vector<engine::CalcBoundaryCondition> out;
  for (const val& item : listOf(list, "The boundary-condition list")) {
    if (!isObject(item)) throwPlain("A boundary-condition record is not an object");
    engine::CalcBoundaryCondition bc{textField(item, "id"),
                                     textField(item, "type"),
                                     numberField(item, "temperature"),
                                     numberField(item, "filmCoefficient"),
                                     textField(item, "tag"),
                                     {}};
    for (const val& ref : listField(item, "edges", "A boundary condition's edge list")) {
      if (!isObject(ref)) throwPlain("An edge reference is not an object");
      bc.edges.push_back(engine::EdgeRef{textField(ref, "regionId"), edgeIndexFrom(ref, bc.id)});
    }
    out.push_back(std::move(bc));
  }
  return out;
}

std::vector<engine::CalcMaterial> materialsFrom(const val& list) {
  std::vector<engine::CalcMaterial> out;
  for (const val& item : listOf(list, "The material list")) {
    if (!isObject(item)) throwPlain("A material record is not an object");
    out.push_back(engine::CalcMaterial{textField(item, "id"), numberField(item, "conductivity")});
  }
  return out;
}

// nodes: x0, y0, x1, y1, ...; triangles: n0, n1, n2, region_index per triangle.
engine::Mesh meshFrom(const val& nodes, const val& triangles) {
  const auto xy = vectorFrom<double>(nodes);
  const auto corners = vectorFrom<std::uint32_t>(triangles);
  if (xy.size() % 2 != 0) throwPlain("The node array does not hold x, y pairs");
  if (corners.size() % 4 != 0) throwPlain("The triangle array does not hold four values per triangle");
  engine::Mesh mesh;
  mesh.nodes.resize(xy.size() / 2);
  for (std::size_t i = 0; i < mesh.nodes.size(); ++i) mesh.nodes[i] = engine::Point{xy[2 * i], xy[2 * i + 1]};
  mesh.triangles.resize(corners.size() / 4);
  for (std::size_t t = 0; t < mesh.triangles.size(); ++t) {
    mesh.triangles[t] =
        engine::Triangle{corners[4 * t], corners[4 * t + 1], corners[4 * t + 2], corners[4 * t + 3]};
  }
  return mesh;
}

std::int32_t sizeFrom(double n) {
  if (!std::isfinite(n) || n < 0 || n != std::floor(n) || n > std::numeric_limits<std::int32_t>::max()) {
    throwPlain("Invalid system size: " + engine::shortestNumberText(n) + " is not a count of unknowns");
  }
  return static_cast<std::int32_t>(n);
}

// ---- results out -------------------------------------------------------------

template <class T>
val typedArray(const std::vector<T>& data) {
  return typedArrayCopy<T>(std::span<const T>(data));
}

val nullable(const std::optional<double>& v) {
  return v ? val(*v) : val::null();
}

// A solver's answer: {x} with the solution as its own typed array.
val solutionValue(const std::vector<double>& x) {
  val out = val::object();
  out.set("x", typedArray(x));
  return out;
}

// ---- bound functions ---------------------------------------------------------

val assembleSystemValue(val regions, val conditions, val materials, val nodes, val triangles) {
  return guarded([&] {
    const auto r = regionsFrom(regions);
    const auto c = conditionsFrom(conditions);
    const auto m = materialsFrom(materials);
    const engine::Mesh mesh = meshFrom(nodes, triangles);
    const engine::AssembledSystem system = engine::assembleSystem(r, c, m, mesh);

    // The row map, flattened in its insertion order: rowOrder lists the rows
    // that exist, rowStart[k]..rowStart[k+1] are the entries of rowOrder[k].
    std::vector<std::int32_t> rowOrder(system.cooMap.rowOrder().begin(), system.cooMap.rowOrder().end());
    std::vector<std::int32_t> rowStart{0}, rowCols;
    std::vector<double> rowValues;
    rowCols.reserve(system.cooMap.entryCount());
    rowValues.reserve(system.cooMap.entryCount());
    for (std::int32_t row : rowOrder) {
      for (const engine::RowEntry& e : system.cooMap.row(row)) {
        rowCols.push_back(e.col);
        rowValues.push_back(e.value);
      }
      rowStart.push_back(static_cast<std::int32_t>(rowCols.size()));
    }

    val out = val::object();
    out.set("N", system.N);
    out.set("F", typedArray(system.F));
    out.set("values", typedArray(system.csr.values));
    out.set("colIdx", typedArray(system.csr.colIdx));
    out.set("rowPtr", typedArray(system.csr.rowPtr));
    out.set("rowOrder", typedArray(rowOrder));
    out.set("rowStart", typedArray(rowStart));
    out.set("rowCols", typedArray(rowCols));
    out.set("rowValues", typedArray(rowValues));
    return out;
  });
}

val computePostProcessValue(val regions, val conditions, val materials, val nodes, val triangles,
                            val temperatures) {
  return guarded([&] {
    const auto r = regionsFrom(regions);
    const auto c = conditionsFrom(conditions);
    const auto m = materialsFrom(materials);
    const engine::Mesh mesh = meshFrom(nodes, triangles);
    const auto T = vectorFrom<double>(temperatures);
    const engine::PostProcessResult result = engine::computePostProcess(r, c, m, mesh, T);

    std::vector<double> fluxes;
    fluxes.reserve(result.heat_fluxes.size() * 2);
    for (const engine::HeatFlux& f : result.heat_fluxes) {
      fluxes.push_back(f.qx);
      fluxes.push_back(f.qy);
    }
    val out = val::object();
    out.set("heatFluxes", typedArray(fluxes));  // qx, qy per triangle
    out.set("u_factor", result.u_factor);
    out.set("min_temp", result.min_temp);
    out.set("max_temp", result.max_temp);
    out.set("total_heat_flow", result.total_heat_flow);
    out.set("frsi", nullable(result.frsi));
    if (result.frsi_point) {
      val point = val::object();
      point.set("x", result.frsi_point->x);
      point.set("y", result.frsi_point->y);
      out.set("frsi_point", point);
    } else {
      out.set("frsi_point", val::null());
    }
    out.set("min_interior_surface_temp", nullable(result.min_interior_surface_temp));
    return out;
  });
}

// onProgress(iteration, maxIter, residual) is a JavaScript function; when it
// answers false (its caller's own failure) the solve stops.
val solveCGValue(val values, val colIdx, val rowPtr, val rhs, double n, double maxIter, double tol,
                 val onProgress) {
  return guarded([&] {
    const auto v = vectorFrom<double>(values);
    const auto c = vectorFrom<std::int32_t>(colIdx);
    const auto p = vectorFrom<std::int32_t>(rowPtr);
    const auto b = vectorFrom<double>(rhs);
    const std::int32_t N = sizeFrom(n);
    // Absent (NaN) or 0 means the default cap; anything else is taken whole.
    std::int64_t cap = 0;
    if (std::isfinite(maxIter)) {
      cap = static_cast<std::int64_t>(std::clamp(std::trunc(maxIter), -9.0e15, 9.0e15));
    } else if (maxIter > 0) {
      cap = std::numeric_limits<std::int64_t>::max() / 2;
    }
    engine::CgProgress progress;
    if (onProgress.typeOf().as<std::string>() == "function") {
      progress = [&onProgress](std::int64_t k, std::int64_t M, double residual) {
        const val answer = onProgress(static_cast<double>(k), static_cast<double>(M), residual);
        if (answer.isFalse()) throwPlain("CG progress callback failed");
      };
    }
    return solutionValue(engine::solveCG(v, c, p, b, N, cap, std::isnan(tol) ? 0 : tol, progress));
  });
}

engine::RowMap rowMapFrom(const val& rowOrder, const val& rowStart, const val& rowCols, const val& rowValues,
                          std::int32_t N) {
  const auto order = vectorFrom<std::int32_t>(rowOrder);
  const auto start = vectorFrom<std::int32_t>(rowStart);
  const auto cols = vectorFrom<std::int32_t>(rowCols);
  const auto values = vectorFrom<double>(rowValues);
  if (start.size() != order.size() + 1 || cols.size() != values.size() || start.front() != 0 ||
      static_cast<std::size_t>(start.back()) != cols.size()) {
    throwPlain("Invalid row map: inconsistent arrays");
  }
  engine::RowMap rows(N);
  std::vector<std::uint8_t> seen(static_cast<std::size_t>(N), 0);
  std::vector<engine::RowEntry> entries;
  for (std::size_t k = 0; k < order.size(); ++k) {
    const std::int32_t row = order[k];
    if (row < 0 || row >= N || seen[static_cast<std::size_t>(row)])
      throwPlain("Invalid row map: bad row index");
    seen[static_cast<std::size_t>(row)] = 1;
    if (start[k + 1] < start[k]) throwPlain("Invalid row map: inconsistent arrays");
    entries.clear();
    for (auto e = static_cast<std::size_t>(start[k]); e < static_cast<std::size_t>(start[k + 1]); ++e) {
      if (cols[e] < 0 || cols[e] >= N) throwPlain("Invalid row map: bad column index");
      entries.push_back(engine::RowEntry{cols[e], values[e]});
    }
    rows.appendRow(row, entries);
  }
  return rows;
}

val solveCholeskyValue(val rowOrder, val rowStart, val rowCols, val rowValues, val F, double n) {
  return guarded([&] {
    const std::int32_t N = sizeFrom(n);
    const engine::RowMap rows = rowMapFrom(rowOrder, rowStart, rowCols, rowValues, N);
    return solutionValue(engine::solveCholesky(rows, vectorFrom<double>(F), N));
  });
}

// entries: i0, j0, i1, j1, ... (pairs of the entry list).
val cuthillMcKeeOrderValue(val entries, double n) {
  return guarded([&] {
    const auto flat = vectorFrom<std::int32_t>(entries);
    if (flat.size() % 2 != 0) throwPlain("The entry list does not hold index pairs");
    std::vector<engine::IndexPair> pairs(flat.size() / 2);
    for (std::size_t k = 0; k < pairs.size(); ++k) pairs[k] = {flat[2 * k], flat[2 * k + 1]};
    val out = val::object();
    out.set("rank", typedArray(engine::cuthillMcKeeOrder(pairs, sizeFrom(n))));
    return out;
  });
}

val ldltPrepareValue(val rows, val cols, val values, double n, val permutation) {
  return guarded([&] {
    const auto r = vectorFrom<std::int32_t>(rows);
    const auto c = vectorFrom<std::int32_t>(cols);
    const auto v = vectorFrom<double>(values);
    if (r.size() != c.size() || r.size() != v.size()) throwPlain("The triplet arrays differ in length");
    std::vector<engine::Triplet> upper(r.size());
    for (std::size_t k = 0; k < upper.size(); ++k) upper[k] = {r[k], c[k], v[k]};
    const engine::LdltSolver solver =
        engine::ldltPrepare(upper, sizeFrom(n), vectorFrom<std::int32_t>(permutation));
    const engine::LdltFactor& f = solver.factor();
    val out = val::object();
    out.set("colPtr", typedArray(f.colPtr));
    out.set("rowIdx", typedArray(f.rowIdx));
    out.set("values", typedArray(f.values));
    out.set("pivots", typedArray(f.pivots));
    out.set("permutation", typedArray(f.permutation));
    return out;
  });
}

val ldltSolveValue(val colPtr, val rowIdx, val values, val pivots, val permutation, val rhs) {
  return guarded([&] {
    engine::LdltSolver solver(engine::LdltFactor{
        vectorFrom<std::int32_t>(colPtr), vectorFrom<std::int32_t>(rowIdx), vectorFrom<double>(values),
        vectorFrom<double>(pivots), vectorFrom<std::int32_t>(permutation)});
    return solutionValue(solver.solve(vectorFrom<double>(rhs)));
  });
}

}  // namespace
}  // namespace korvel::wasm

EMSCRIPTEN_BINDINGS(korvel_analysis) {
  emscripten::function("assembleSystem", &korvel::wasm::assembleSystemValue);
  emscripten::function("computePostProcess", &korvel::wasm::computePostProcessValue);
  emscripten::function("solveCG", &korvel::wasm::solveCGValue);
  emscripten::function("solveCholesky", &korvel::wasm::solveCholeskyValue);
  emscripten::function("cuthillMcKeeOrder", &korvel::wasm::cuthillMcKeeOrderValue);
  emscripten::function("ldltPrepare", &korvel::wasm::ldltPrepareValue);
  emscripten::function("ldltSolve", &korvel::wasm::ldltSolveValue);
}
