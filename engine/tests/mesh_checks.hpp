// Shared checks on triangulation results for the mesher's tests.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "korvel/engine/mesh/cdt.hpp"
#include "korvel/engine/mesh/mesh_types.hpp"
#include "korvel/engine/mesh/predicates.hpp"

namespace korvel::engine::testing {

inline InputRegion ring(std::vector<Point> points) {
  return InputRegion{std::move(points)};
}

inline InputRegion rectangle(double x0, double y0, double x1, double y1) {
  return ring({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}});
}

// Every region's outline as closed constraint rings, without the mesher's checks.
inline void insertOutlines(ConstrainedDelaunay& cdt, const std::vector<InputRegion>& regions) {
  for (const InputRegion& region : regions) {
    std::int32_t first = -1, previous = -1;
    for (const Point& p : region.vertices) {
      const std::int32_t v = cdt.insertPoint(p);
      if (previous >= 0) cdt.insertConstraint(previous, v);
      if (first < 0) first = v;
      previous = v;
    }
    cdt.insertConstraint(previous, first);
  }
}

// Every node is a corner of some triangle: the mesh holds no node that is no
// unknown of the model.
inline ::testing::AssertionResult everyNodeInATriangle(const Mesh& mesh) {
  std::vector<bool> used(mesh.nodes.size(), false);
  for (const Triangle& t : mesh.triangles) {
    for (std::uint32_t n : {t.n0, t.n1, t.n2}) {
      if (n < used.size()) used[n] = true;
    }
  }
  for (std::size_t i = 0; i < used.size(); ++i) {
    if (!used[i]) {
      return ::testing::AssertionFailure() << "node " << i << " at (" << mesh.nodes[i].x << ", "
                                           << mesh.nodes[i].y << ") is in no triangle";
    }
  }
  return ::testing::AssertionSuccess();
}

// Every triangle names valid nodes and turns counter-clockwise, or names a
// node twice, which merged vertex keys allow, and every node is in some
// triangle. With `mergeHeight`, a triangle flatter than that may also be
// folded: a node that absorbed a vertex with the same key (within 1e-8) can
// tip such a triangle over.
inline ::testing::AssertionResult wellFormed(const Mesh& mesh, std::size_t regionCount,
                                             double mergeHeight = 0) {
  for (std::size_t i = 0; i < mesh.triangles.size(); ++i) {
    const Triangle& t = mesh.triangles[i];
    if (t.n0 >= mesh.nodes.size() || t.n1 >= mesh.nodes.size() || t.n2 >= mesh.nodes.size())
      return ::testing::AssertionFailure() << "triangle " << i << " names a missing node";
    if (t.region_index >= regionCount)
      return ::testing::AssertionFailure() << "triangle " << i << " bad region";
    if (t.n0 == t.n1 || t.n1 == t.n2 || t.n0 == t.n2) continue;
    const Point a = mesh.nodes[t.n0], b = mesh.nodes[t.n1], c = mesh.nodes[t.n2];
    if (orient2d(a, b, c) > 0) continue;
    const double cross = std::fabs((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x));
    const double longest = std::max({std::hypot(b.x - a.x, b.y - a.y), std::hypot(c.x - b.x, c.y - b.y),
                                     std::hypot(a.x - c.x, a.y - c.y)});
    if (cross / longest < mergeHeight) continue;
    return ::testing::AssertionFailure() << "triangle " << i << " is not counter-clockwise";
  }
  return everyNodeInATriangle(mesh);
}

inline std::pair<long long, long long> vertexKey(Point p) {
  return {std::llround(p.x * 100000000.0), std::llround(p.y * 100000000.0)};
}

// Whether p lies in triangle t (a proper, counter-clockwise one) or on its outline.
inline bool inClosedTriangle(const Mesh& mesh, const Triangle& t, Point p) {
  const Point a = mesh.nodes[t.n0], b = mesh.nodes[t.n1], c = mesh.nodes[t.n2];
  return orient2d(a, b, c) > 0 && orient2d(a, b, p) >= 0 && orient2d(b, c, p) >= 0 && orient2d(c, a, p) >= 0;
}

// Each input corner that the mesh covers (it lies in a triangle or on one's
// outline) is a node at exactly its input position, unless an earlier corner
// with the same vertex key took the node. A corner the mesh does not cover
// (of an outline without area) is no node.
inline ::testing::AssertionResult cornersAreNodes(const Mesh& mesh, const std::vector<InputRegion>& regions) {
  std::vector<Point> earlier;
  for (const InputRegion& region : regions) {
    for (const Point& p : region.vertices) {
      bool found = false;
      for (const Point& n : mesh.nodes) found = found || (n.x == p.x && n.y == p.y);
      for (const Point& e : earlier) found = found || vertexKey(e) == vertexKey(p);
      earlier.push_back(p);
      if (found) continue;
      for (const Triangle& t : mesh.triangles) {
        if (inClosedTriangle(mesh, t, p))
          return ::testing::AssertionFailure() << "corner (" << p.x << ", " << p.y << ") is no node";
      }
    }
  }
  return ::testing::AssertionSuccess();
}

// The triangulation's own invariants: symmetric neighbours and segments,
// counter-clockwise real triangles, and the constrained Delaunay property.
inline ::testing::AssertionResult consistent(const ConstrainedDelaunay& cdt) {
  const auto& tris = cdt.triangles();
  for (std::size_t t = 0; t < tris.size(); ++t) {
    const CdtTriangle& tri = tris[t];
    const bool ghost = ConstrainedDelaunay::isGhost(tri);
    if (!ghost && orient2d(cdt.point(tri.v[0]), cdt.point(tri.v[1]), cdt.point(tri.v[2])) <= 0)
      return ::testing::AssertionFailure() << "triangle " << t << " is not counter-clockwise";
    for (int i = 0; i < 3; ++i) {
      const std::int32_t from = tri.v[(i + 1) % 3], to = tri.v[(i + 2) % 3];
      const std::int32_t nbId = tri.n[i];
      if (nbId < 0 || static_cast<std::size_t>(nbId) >= tris.size())
        return ::testing::AssertionFailure() << "triangle " << t << " has no neighbour " << i;
      const CdtTriangle& nb = tris[static_cast<std::size_t>(nbId)];
      int j = -1;
      for (int k = 0; k < 3; ++k) {
        if (nb.v[(k + 1) % 3] == to && nb.v[(k + 2) % 3] == from) j = k;
      }
      if (j < 0 || nb.n[j] != static_cast<std::int32_t>(t))
        return ::testing::AssertionFailure() << "triangle " << t << " edge " << i << " is not mirrored";
      if (nb.seg[j] != tri.seg[i]) return ::testing::AssertionFailure() << "segment flags differ at " << t;
      if (ghost || ConstrainedDelaunay::isGhost(nb) || tri.seg[i] != kNoSegment) continue;
      if (incircle(cdt.point(tri.v[0]), cdt.point(tri.v[1]), cdt.point(tri.v[2]), cdt.point(nb.v[j])) > 0)
        return ::testing::AssertionFailure() << "edge " << i << " of triangle " << t << " is not Delaunay";
    }
  }
  return ::testing::AssertionSuccess();
}

}  // namespace korvel::engine::testing
