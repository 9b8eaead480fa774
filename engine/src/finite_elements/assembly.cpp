#include "korvel/engine/finite_elements/assembly.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <optional>
#include <string>

#include "anchored_parts.hpp"
#include "conduction_terms.hpp"
#include "korvel/engine/common/errors.hpp"
#include "korvel/engine/common/number_text.hpp"
#include "korvel/engine/finite_elements/edge_nodes.hpp"
#include "korvel/engine/mesh/mesh_generation.hpp"
#include "model/boundary_term.hpp"
#include "model/model_checks.hpp"

namespace korvel::engine {
namespace {

// A node on t triangles has itself and at most 2t neighbours in its row; two
// more leave room for film terms between edge nodes that share no triangle.
void reserveRows(const Mesh& mesh, RowMap& rows) {
  std::vector<std::int32_t> triangles(mesh.nodes.size(), 0);
  for (const Triangle& tri : mesh.triangles) ++triangles[tri.n0], ++triangles[tri.n1], ++triangles[tri.n2];
  for (std::int32_t& count : triangles) count = 3 + 2 * count;
  rows.reserveRows(triangles);
}

void addElementMatrices(const RecordIndex& records, const Mesh& mesh, RowMap& rows) {
  for (const Triangle& tri : mesh.triangles) {
    const auto k = records.conductivity(tri.region_index);
    if (!k) {
      const CalcRegion& region = records.regions()[tri.region_index];
      throwAssembly("Region \"" + region.id + "\" references non-existent material \"" + region.materialId +
                    "\"");
    }
    const ElementGeometry g = elementGeometry(mesh, tri);
    if (g.area < kMinElementArea) continue;
    const std::int32_t node[3] = {static_cast<std::int32_t>(tri.n0), static_cast<std::int32_t>(tri.n1),
                                  static_cast<std::int32_t>(tri.n2)};
    for (int i = 0; i < 3; ++i) {
      for (int j = 0; j < 3; ++j) rows.add(node[i], node[j], conductionEntry(g, *k, i, j));
    }
  }
}

// Fixed temperatures keep the order in which their nodes were first entered.
struct FixedTemperatures {
  std::vector<std::int32_t> order;
  std::vector<double> value;
  std::vector<std::uint8_t> isFixed;

  explicit FixedTemperatures(std::size_t n) : value(n, 0), isFixed(n, 0) {}
  void set(std::int32_t node, double temperature) {
    const auto i = static_cast<std::size_t>(node);
    if (!isFixed[i]) {
      isFixed[i] = 1;
      order.push_back(node);
    }
    value[i] = temperature;
  }
};

// The mesh's node lookup matches a point by its 8-decimal coordinate key.
// Only a handful of region corners are looked up, so rather than keying every
// node (a hash map of formatted keys costs far more than the whole element
// loop on a large mesh) the nodes are scanned and only those numerically near
// the corner have their key formed. Two values with one key differ by less
// than 1e-8, so the numeric test never skips a match.
void requireCornerNode(std::span<const Point> nodes, const Point& corner) {
  const auto near = [](double a, double b) { return std::fabs(a - b) <= 1e-7 + 1e-12 * std::fabs(a); };
  std::string key;
  for (const Point& node : nodes) {
    if (!near(node.x, corner.x) || !near(node.y, corner.y)) continue;
    if (key.empty()) key = coordinateKey(corner.x, corner.y);
    if (coordinateKey(node.x, node.y) == key) return;
  }
  throwPlain("Node not found at (" + shortestNumberText(corner.x) + ", " + shortestNumberText(corner.y) +
             ")");
}

void addBoundaryEdges(const RecordIndex& records, std::span<const CalcBoundaryCondition> conditions,
                      const Mesh& mesh, RowMap& rows, std::vector<double>& F, FixedTemperatures& fixed,
                      std::vector<std::uint8_t>& anchored) {
  for (const CalcBoundaryCondition& bc : conditions) {
    records.forEachEdge(bc, [&](const RegionEdge& edge) {
      const Point a = edge.from();
      const Point b = edge.to();
      // Only existence matters: a region corner that is no mesh node fails the assembly.
      requireCornerNode(mesh.nodes, a);
      requireCornerNode(mesh.nodes, b);
      const auto nodes = findNodesOnEdge(mesh.nodes, a, b);

      switch (boundaryTerm(bc.type)) {
        case BoundaryTerm::FixedTemperature:
          for (std::uint32_t node : nodes) {
            fixed.set(static_cast<std::int32_t>(node), bc.temperature);
            anchored[node] = 1;
          }
          break;
        case BoundaryTerm::Film: {
          const double h = bc.filmCoefficient;
          for (std::size_t s = 0; s + 1 < nodes.size(); ++s) {
            const auto i = static_cast<std::int32_t>(nodes[s]);
            const auto j = static_cast<std::int32_t>(nodes[s + 1]);
            const double L = distanceMetres(mesh.nodes[nodes[s]], mesh.nodes[nodes[s + 1]]);
            const FilmTerms film = filmTerms(h, bc.temperature, L);
            rows.add(i, i, film.own);
            rows.add(j, j, film.own);
            rows.add(i, j, film.other);
            rows.add(j, i, film.other);
            F[static_cast<std::size_t>(i)] += film.load;
            F[static_cast<std::size_t>(j)] += film.load;
            if (h * L != 0) anchored[nodes[s]] = anchored[nodes[s + 1]] = 1;
          }
          break;
        }
        case BoundaryTerm::None: break;
      }
    });
  }
}

void eliminateFixed(const FixedTemperatures& fixed, RowMap& rows, std::vector<double>& F) {
  std::vector<RowEntry> neighbours;
  for (std::int32_t e : fixed.order) {
    const double Te = fixed.value[static_cast<std::size_t>(e)];
    // The matrix keeps a symmetric pattern, so the rows holding column e are
    // the columns of row e.
    neighbours.clear();
    if (rows.hasRow(e)) {
      for (const RowEntry& entry : rows.row(e)) {
        if (entry.col != e) neighbours.push_back(entry);
      }
    }
    rows.setUnitRow(e, 1);
    for (const RowEntry& neighbour : neighbours) {
      const std::int32_t r = neighbour.col;
      for (const RowEntry& entry : rows.row(r)) {
        if (entry.col == e) {
          F[static_cast<std::size_t>(r)] -= entry.value * Te;
          break;
        }
      }
      rows.remove(r, e);
    }
    F[static_cast<std::size_t>(e)] = Te;
  }
}

}  // namespace

CsrMatrix toCsr(const RowMap& rows) {
  const std::int32_t n = rows.size();
  const std::size_t total = rows.entryCount();
  if (total > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
    throwAssembly("The system has more matrix entries than 32-bit indices can address");
  }
  CsrMatrix csr;
  csr.rowPtr.resize(static_cast<std::size_t>(n) + 1);
  csr.values.resize(total);
  csr.colIdx.resize(total);
  std::size_t next = 0;
  for (std::int32_t r = 0; r < n; ++r) {
    csr.rowPtr[static_cast<std::size_t>(r)] = static_cast<std::int32_t>(next);
    if (!rows.hasRow(r)) continue;
    // Rows are short: an insertion sort by column while copying.
    const std::size_t first = next;
    for (const RowEntry& entry : rows.row(r)) {
      std::size_t slot = next++;
      while (slot > first && csr.colIdx[slot - 1] > entry.col) {
        csr.colIdx[slot] = csr.colIdx[slot - 1];
        csr.values[slot] = csr.values[slot - 1];
        --slot;
      }
      csr.colIdx[slot] = entry.col;
      csr.values[slot] = entry.value;
    }
  }
  csr.rowPtr[static_cast<std::size_t>(n)] = static_cast<std::int32_t>(next);
  return csr;
}

AssembledSystem assembleSystem(std::span<const CalcRegion> regions,
                               std::span<const CalcBoundaryCondition> conditions,
                               std::span<const CalcMaterial> materials, const Mesh& mesh) {
  const RecordIndex records(regions, materials);
  checkModelInputs(records, conditions, mesh);
  if (mesh.nodes.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
    throwAssembly("The mesh has more nodes than 32-bit indices can address");
  }
  const auto N = static_cast<std::int32_t>(mesh.nodes.size());

  RowMap rows(N);
  reserveRows(mesh, rows);
  std::vector<double> F(static_cast<std::size_t>(N), 0.0);
  addElementMatrices(records, mesh, rows);

  const bool anyEdges = std::any_of(conditions.begin(), conditions.end(),
                                    [](const CalcBoundaryCondition& bc) { return !bc.edges.empty(); });
  if (!anyEdges) {
    throwAssembly(
        "No boundary conditions have edges assigned. Assign at least one boundary condition to an edge.");
  }

  FixedTemperatures fixed(static_cast<std::size_t>(N));
  std::vector<std::uint8_t> anchored(static_cast<std::size_t>(N), 0);
  addBoundaryEdges(records, conditions, mesh, rows, F, fixed, anchored);
  if (auto node = firstUnanchoredNode(mesh, anchored)) throwSingular(*node);

  eliminateFixed(fixed, rows, F);

  AssembledSystem system{std::move(rows), {}, std::move(F), N};
  system.csr = toCsr(system.cooMap);
  return system;
}

}  // namespace korvel::engine
