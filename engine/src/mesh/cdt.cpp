// Incremental constrained Delaunay triangulation (see cdt.hpp for the layout).
#include "korvel/engine/mesh/cdt.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "korvel/engine/mesh/predicates.hpp"

namespace korvel::engine {
namespace {

constexpr int next(int i) {
  return i == 2 ? 0 : i + 1;
}
constexpr int prev(int i) {
  return i == 0 ? 2 : i - 1;
}

int cornerOf(const CdtTriangle& t, VertexIndex v) {
  if (t.v[0] == v) return 0;
  if (t.v[1] == v) return 1;
  if (t.v[2] == v) return 2;
  return -1;
}

int ghostCorner(const CdtTriangle& t) {
  return t.v[0] < 0 ? 0 : (t.v[1] < 0 ? 1 : 2);
}

// Index of the edge from->to (opposite the third corner) in t, or -1.
EdgeSlot edgeIndex(const CdtTriangle& t, VertexIndex from, VertexIndex to) {
  for (int i = 0; i < 3; ++i) {
    if (t.v[next(i)] == from && t.v[prev(i)] == to) return i;
  }
  return -1;
}

[[noreturn]] void fault(TriangulationFaultKind kind);

// The same, for an edge that must be there.
EdgeSlot edgeIn(const CdtTriangle& t, VertexIndex from, VertexIndex to) {
  const EdgeSlot i = edgeIndex(t, from, to);
  if (i < 0) fault(TriangulationFaultKind::BrokenAdjacency);
  return i;
}

std::uint64_t edgeKey(VertexIndex from, VertexIndex to) {
  return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(from)) << 32) |
         static_cast<std::uint32_t>(to);
}

std::uint64_t exactPointKey(Point p) {
  // -0 and +0 are the same point.
  const double x = p.x == 0 ? 0.0 : p.x;
  const double y = p.y == 0 ? 0.0 : p.y;
  std::uint64_t bx, by;
  std::memcpy(&bx, &x, sizeof bx);
  std::memcpy(&by, &y, sizeof by);
  return bx * 0x9E3779B97F4A7C15ull ^ (by + 0x632BE59BD9B4E019ull + (bx << 6) + (bx >> 2));
}

bool samePoint(Point a, Point b) {
  return a.x == b.x && a.y == b.y;
}

double dot(Point a, Point b, Point c) {
  return (b.x - a.x) * (c.x - a.x) + (b.y - a.y) * (c.y - a.y);
}

[[noreturn]] void fault(TriangulationFaultKind kind) {
  throw TriangulationFault(kind);
}

}  // namespace

void ConstrainedDelaunay::validateCoordinate(double value) {
  if (std::isnan(value)) throw CoordinateError(CoordinateFault::NotANumber);
  const double magnitude = std::fabs(value);
  if (magnitude != 0 && magnitude < kSmallestCoordinate) throw CoordinateError(CoordinateFault::TooSmall);
  if (magnitude > kLargestCoordinate) throw CoordinateError(CoordinateFault::TooLarge);
}

VertexIndex ConstrainedDelaunay::addVertex(Point p, VertexKind kind, SegmentIndex segment) {
  if (vertices_.size() >= static_cast<std::size_t>(std::numeric_limits<VertexIndex>::max()))
    fault(TriangulationFaultKind::CapacityExceeded);
  vertices_.push_back(p);
  kinds_.push_back(kind);
  vertexSegment_.push_back(segment);
  vertexTriangle_.push_back(kNoTriangle);
  return static_cast<VertexIndex>(vertices_.size() - 1);
}

TriangleIndex ConstrainedDelaunay::addTriangle(const CdtTriangle& t) {
  if (triangles_.size() >= static_cast<std::size_t>(std::numeric_limits<TriangleIndex>::max()))
    fault(TriangulationFaultKind::CapacityExceeded);
  triangles_.push_back(t);
  return static_cast<TriangleIndex>(triangles_.size() - 1);
}

std::uint32_t ConstrainedDelaunay::nextRandom() {
  random_ ^= random_ << 13;
  random_ ^= random_ >> 17;
  random_ ^= random_ << 5;
  return random_;
}

void ConstrainedDelaunay::touch(TriangleIndex t) {
  const CdtTriangle& tri = triangle(t);
  if (isGhost(tri)) return;
  for (VertexIndex v : tri.v) vertexTriangle_[static_cast<std::size_t>(v)] = t;
}

TriangleIndex ConstrainedDelaunay::startTriangle() const {
  if (lastVertex_ >= 0 && triangleOf(lastVertex_) >= 0) return triangleOf(lastVertex_);
  for (std::size_t t = 0; t < triangles_.size(); ++t) {
    if (!isGhost(triangles_[t])) return static_cast<TriangleIndex>(t);
  }
  return 0;
}

VertexIndex ConstrainedDelaunay::insertPoint(Point p) {
  validateCoordinate(p.x);
  validateCoordinate(p.y);
  if (!triangulated()) {
    std::vector<VertexIndex>& same = pendingPoints_[exactPointKey(p)];
    for (VertexIndex v : same) {
      if (samePoint(point(v), p)) return v;
    }
    const VertexIndex v = addVertex(p, VertexKind::Input, kNoSegment);
    same.push_back(v);
    lastVertex_ = v;
    if (vertices_.size() >= 3 && orient2d(point(0), point(1), p) != 0)
      buildFirstTriangle(vertices_.size() - 1);
    return v;
  }
  const Location where = locate(p, startTriangle(), false);
  if (where.kind == Location::Kind::OnVertex)
    return triangle(where.triangle).v[static_cast<std::size_t>(where.index)];
  const VertexIndex v = addVertex(p, VertexKind::Input, kNoSegment);
  placeVertex(v, where);
  lastVertex_ = v;
  return v;
}

// The first three non-collinear points make the first triangle; the points
// collected before (all on one line) and the constraints between them follow.
void ConstrainedDelaunay::buildFirstTriangle(std::size_t offLine) {
  VertexIndex a = 0, b = 1;
  const auto c = static_cast<VertexIndex>(offLine);
  if (orient2d(point(a), point(b), point(c)) < 0) std::swap(a, b);
  constexpr std::array<TriangleIndex, 3> kUnlinked{kNoTriangle, kNoTriangle, kNoTriangle};
  constexpr std::array<SegmentIndex, 3> kFree{kNoSegment, kNoSegment, kNoSegment};
  addTriangle({{a, b, c}, kUnlinked, kFree});
  addTriangle({{c, b, kGhost}, kUnlinked, kFree});
  addTriangle({{a, c, kGhost}, kUnlinked, kFree});
  addTriangle({{b, a, kGhost}, kUnlinked, kFree});
  linkNew({0, 1, 2, 3}, {});
  touch(0);
  for (std::size_t v = 2; v < offLine; ++v) {
    const Location where = locate(point(static_cast<VertexIndex>(v)), startTriangle(), false);
    placeVertex(static_cast<VertexIndex>(v), where);
    lastVertex_ = static_cast<VertexIndex>(v);
  }
  lastVertex_ = c;
  pendingPoints_.clear();
  const auto pending = std::move(pendingConstraints_);
  pendingConstraints_.clear();
  for (const auto& [from, to] : pending) insertConstraint(from, to);
}

Location ConstrainedDelaunay::locate(Point p, TriangleIndex start, bool stopAtSegments) {
  TriangleIndex t = start;
  if (t < 0 || static_cast<std::size_t>(t) >= triangles_.size()) t = startTriangle();
  if (isGhost(triangle(t))) {
    const CdtTriangle& ghost = triangle(t);
    t = ghost.n[static_cast<std::size_t>(ghostCorner(ghost))];
  }
  // A walk that turns towards p at a randomly chosen edge first cannot cycle
  // for ever, even in a triangulation that is not Delaunay.
  const std::size_t limit = 4 * triangles_.size() + 64;
  for (std::size_t steps = 0; steps < limit; ++steps) {
    const CdtTriangle& tri = triangle(t);
    if (isGhost(tri)) return {Location::Kind::Outside, t, ghostCorner(tri)};
    const int first = static_cast<int>(nextRandom() % 3);
    int side[3] = {1, 1, 1};
    bool moved = false;
    for (int k = 0; k < 3 && !moved; ++k) {
      const int i = (first + k) % 3;
      side[i] = orient2d(point(tri.v[next(i)]), point(tri.v[prev(i)]), p);
      if (side[i] < 0) {
        if (stopAtSegments && tri.seg[i] != kNoSegment) return {Location::Kind::BlockedBySegment, t, i};
        t = tri.n[i];
        moved = true;
      }
    }
    if (moved) continue;
    const int zeros = (side[0] == 0) + (side[1] == 0) + (side[2] == 0);
    if (zeros == 0) return {Location::Kind::Inside, t, 0};
    if (zeros == 1) return {Location::Kind::OnEdge, t, side[0] == 0 ? 0 : (side[1] == 0 ? 1 : 2)};
    return {Location::Kind::OnVertex, t, side[0] != 0 ? 0 : (side[1] != 0 ? 1 : 2)};
  }
  // The walk ran out of steps: find p by looking at every triangle.
  for (std::size_t i = 0; i < triangles_.size(); ++i) {
    const CdtTriangle& tri = triangles_[i];
    if (isGhost(tri)) continue;
    int side[3];
    for (int e = 0; e < 3; ++e) side[e] = orient2d(point(tri.v[next(e)]), point(tri.v[prev(e)]), p);
    if (side[0] < 0 || side[1] < 0 || side[2] < 0) continue;
    const auto t2 = static_cast<TriangleIndex>(i);
    const int zeros = (side[0] == 0) + (side[1] == 0) + (side[2] == 0);
    if (zeros == 0) return {Location::Kind::Inside, t2, 0};
    if (zeros == 1) return {Location::Kind::OnEdge, t2, side[0] == 0 ? 0 : (side[1] == 0 ? 1 : 2)};
    return {Location::Kind::OnVertex, t2, side[0] != 0 ? 0 : (side[1] != 0 ? 1 : 2)};
  }
  for (std::size_t i = 0; i < triangles_.size(); ++i) {
    const CdtTriangle& tri = triangles_[i];
    if (!isGhost(tri)) continue;
    const int g = ghostCorner(tri);
    if (orient2d(point(tri.v[next(g)]), point(tri.v[prev(g)]), p) > 0)
      return {Location::Kind::Outside, static_cast<TriangleIndex>(i), g};
  }
  fault(TriangulationFaultKind::LostPrecision);
}

std::vector<ConstrainedDelaunay::BoundaryEdge> ConstrainedDelaunay::boundaryOf(const Location& where) const {
  const CdtTriangle& t = triangle(where.triangle);
  std::vector<BoundaryEdge> boundary;
  if (where.kind == Location::Kind::OnEdge) {
    const int i = where.index;
    const VertexIndex a = t.v[i], b = t.v[next(i)], c = t.v[prev(i)];
    const CdtTriangle& u = triangle(t.n[i]);
    const EdgeSlot j = edgeIn(u, c, b);
    const VertexIndex d = u.v[j];
    boundary.push_back({a, b, t.n[prev(i)], t.seg[prev(i)]});
    boundary.push_back({b, d, u.n[next(j)], u.seg[next(j)]});
    boundary.push_back({d, c, u.n[prev(j)], u.seg[prev(j)]});
    boundary.push_back({c, a, t.n[next(i)], t.seg[next(i)]});
    return boundary;
  }
  for (int k = 0; k < 3; ++k) {
    const int i = prev(k);  // edge v[k] -> v[k+1] is opposite v[k+2]
    boundary.push_back({t.v[k], t.v[next(k)], t.n[i], t.seg[i]});
  }
  return boundary;
}

void ConstrainedDelaunay::placeVertex(VertexIndex v, const Location& where) {
  std::vector<TriangleIndex> reuse{where.triangle};
  VertexIndex splitA = kGhost, splitB = kGhost;
  SegmentIndex splitSegment = kNoSegment;
  switch (where.kind) {
    case Location::Kind::Inside:
    case Location::Kind::Outside: break;
    case Location::Kind::OnEdge: {
      const CdtTriangle& t = triangle(where.triangle);
      reuse.push_back(t.n[where.index]);
      splitA = t.v[next(where.index)];
      splitB = t.v[prev(where.index)];
      splitSegment = t.seg[where.index];
      break;
    }
    case Location::Kind::OnVertex:
    case Location::Kind::BlockedBySegment: fault(TriangulationFaultKind::LostPrecision);
  }
  const std::vector<BoundaryEdge> boundary = boundaryOf(where);
  fanInsert(v, boundary, reuse, splitA, splitB, splitSegment, where.kind == Location::Kind::Outside);
}

VertexIndex ConstrainedDelaunay::insertAt(Point p, const Location& where, VertexKind kind,
                                          SegmentIndex segment) {
  if (where.kind == Location::Kind::OnVertex || where.kind == Location::Kind::BlockedBySegment)
    fault(TriangulationFaultKind::LostPrecision);
  const VertexIndex v = addVertex(p, kind, segment);
  placeVertex(v, where);
  return v;
}

VertexIndex ConstrainedDelaunay::splitEdgeAt(TriangleIndex t, EdgeSlot index, Point p, VertexKind kind) {
  const Location where{Location::Kind::OnEdge, t, index};
  const std::vector<BoundaryEdge> boundary = boundaryOf(where);
  for (const BoundaryEdge& edge : boundary) {
    if (edge.from == kGhost || edge.to == kGhost) continue;
    if (orient2d(p, point(edge.from), point(edge.to)) <= 0) fault(TriangulationFaultKind::LostPrecision);
  }
  const CdtTriangle& tri = triangle(t);
  const SegmentIndex segment = tri.seg[index];
  const VertexIndex a = tri.v[next(index)], b = tri.v[prev(index)];
  const std::vector<TriangleIndex> reuse{t, tri.n[index]};
  const VertexIndex v = addVertex(p, kind, segment);
  fanInsert(v, boundary, reuse, a, b, segment, false);
  restoreDelaunayAround(v);
  return v;
}

// A point placed on an edge it misses by a rounding error can leave edges at
// the point itself non-Delaunay, which flips away from it cannot see; flip
// every non-Delaunay edge of the neighbourhood until none is left.
void ConstrainedDelaunay::restoreDelaunayAround(VertexIndex v) {
  std::vector<std::pair<TriangleIndex, EdgeSlot>> stack;
  forEachTriangleAround(v, [&](TriangleIndex t) {
    for (int i = 0; i < 3; ++i) stack.emplace_back(t, i);
  });
  while (!stack.empty()) {
    const auto [t, i] = stack.back();
    stack.pop_back();
    const CdtTriangle& tri = triangle(t);
    if (tri.seg[i] != kNoSegment || isGhost(tri)) continue;
    const CdtTriangle& nb = triangle(tri.n[i]);
    if (isGhost(nb)) continue;
    const VertexIndex x = tri.v[i], u = tri.v[next(i)], w = tri.v[prev(i)];
    const VertexIndex d = nb.v[edgeIn(nb, w, u)];
    if (incircle(point(x), point(u), point(w), point(d)) <= 0) continue;
    if (orient2d(point(x), point(u), point(d)) <= 0 || orient2d(point(x), point(d), point(w)) <= 0) continue;
    const TriangleIndex nbId = tri.n[i];
    flip(t, i);
    stack.emplace_back(t, 0);
    stack.emplace_back(t, 2);
    stack.emplace_back(nbId, 0);
    stack.emplace_back(nbId, 1);
  }
}

void ConstrainedDelaunay::setNeighbourBack(TriangleIndex outside, VertexIndex from, VertexIndex to,
                                           TriangleIndex t) {
  CdtTriangle& o = triangles_[static_cast<std::size_t>(outside)];
  const EdgeSlot i = edgeIndex(o, to, from);
  if (i < 0) fault(TriangulationFaultKind::BrokenAdjacency);
  o.n[i] = t;
}

// Replaces the cavity (whose outline is `boundary`, counter-clockwise) by a fan
// of triangles around the new vertex p, then restores the Delaunay property.
void ConstrainedDelaunay::fanInsert(VertexIndex p, const std::vector<BoundaryEdge>& boundary,
                                    const std::vector<TriangleIndex>& reuse, VertexIndex splitA,
                                    VertexIndex splitB, SegmentIndex splitSegment, bool growsHull) {
  const std::size_t k = boundary.size();
  std::vector<TriangleIndex> ids(reuse);
  while (ids.size() < k) ids.push_back(addTriangle({}));
  for (std::size_t j = 0; j < k; ++j) {
    const BoundaryEdge& e = boundary[j];
    CdtTriangle& t = triangles_[static_cast<std::size_t>(ids[j])];
    t.v = {p, e.from, e.to};
    t.n = {e.outside, ids[(j + 1) % k], ids[(j + k - 1) % k]};
    t.seg = {e.seg, kNoSegment, kNoSegment};
  }
  for (std::size_t j = 0; j < k; ++j) {
    const BoundaryEdge& e = boundary[j];
    setNeighbourBack(e.outside, e.from, e.to, ids[j]);
    touch(ids[j]);
  }
  if (splitSegment != kNoSegment) {
    // The split constraint lives on as the two edges from p to its ends.
    for (std::size_t j = 0; j < k; ++j) {
      if (boundary[j].from == splitA || boundary[j].from == splitB) {
        triangles_[static_cast<std::size_t>(ids[j])].seg[2] = splitSegment;
        triangles_[static_cast<std::size_t>(ids[(j + k - 1) % k])].seg[1] = splitSegment;
      }
    }
  }
  legalize(p, ids, growsHull);
}

bool ConstrainedDelaunay::shouldFlip(TriangleIndex t, int i, bool growsHull) const {
  const CdtTriangle& tri = triangle(t);
  if (tri.seg[i] != kNoSegment) return false;
  const VertexIndex p = tri.v[i], u = tri.v[next(i)], w = tri.v[prev(i)];
  const CdtTriangle& nb = triangle(tri.n[i]);
  const EdgeSlot j = edgeIn(nb, w, u);
  const VertexIndex d = nb.v[j];
  if (d == kGhost) return false;  // a hull edge seen from inside stays
  // An edge to the vertex at infinity goes when the hull is not convex there,
  // which only a point outside the hull can cause. A point placed on a hull
  // edge stays on the hull even when rounding put it a hair inside.
  if (u == kGhost || w == kGhost) {
    if (!growsHull) return false;
  }
  if (u == kGhost) return orient2d(point(d), point(w), point(p)) > 0;
  if (w == kGhost) return orient2d(point(p), point(u), point(d)) > 0;
  if (incircle(point(p), point(u), point(w), point(d)) <= 0) return false;
  // Only a convex quadrilateral can flip. For a point inserted where it lies
  // that follows from the in-circle test; a point placed on an edge it misses
  // by a rounding error needs the check.
  return orient2d(point(p), point(u), point(d)) > 0 && orient2d(point(p), point(d), point(w)) > 0;
}

// Flips the edge opposite corner i (the new vertex p) of t: (p,u,w)+(w,u,d)
// become (p,u,d)+(p,d,w).
void ConstrainedDelaunay::flip(TriangleIndex t, int i) {
  const CdtTriangle old = triangle(t);
  const TriangleIndex nbId = old.n[i];
  const CdtTriangle oldNb = triangle(nbId);
  const VertexIndex p = old.v[i], u = old.v[next(i)], w = old.v[prev(i)];
  const EdgeSlot j = edgeIn(oldNb, w, u);
  const VertexIndex d = oldNb.v[j];
  // The four outer edges: neighbour and segment of each.
  const TriangleIndex a = old.n[next(i)], b = old.n[prev(i)];      // edges w-p, p-u
  const TriangleIndex c = oldNb.n[next(j)], e = oldNb.n[prev(j)];  // edges u-d, d-w
  const SegmentIndex aSeg = old.seg[next(i)], bSeg = old.seg[prev(i)];
  const SegmentIndex cSeg = oldNb.seg[next(j)], eSeg = oldNb.seg[prev(j)];
  CdtTriangle& nt = triangles_[static_cast<std::size_t>(t)];
  nt.v = {p, u, d};
  nt.n = {c, nbId, b};
  nt.seg = {cSeg, kNoSegment, bSeg};
  CdtTriangle& nn = triangles_[static_cast<std::size_t>(nbId)];
  nn.v = {p, d, w};
  nn.n = {e, a, t};
  nn.seg = {eSeg, aSeg, kNoSegment};
  setNeighbourBack(c, u, d, t);
  setNeighbourBack(a, w, p, nbId);
  touch(t);
  touch(nbId);
}

void ConstrainedDelaunay::legalize(VertexIndex p, std::vector<TriangleIndex>& stack, bool growsHull) {
  while (!stack.empty()) {
    const TriangleIndex t = stack.back();
    stack.pop_back();
    const int i = cornerOf(triangle(t), p);
    if (i < 0 || !shouldFlip(t, i, growsHull)) continue;
    const TriangleIndex nb = triangle(t).n[i];
    flip(t, i);
    stack.push_back(t);
    stack.push_back(nb);
  }
}

void ConstrainedDelaunay::markSegment(TriangleIndex t, EdgeSlot i, SegmentIndex seg) {
  CdtTriangle& tri = triangles_[static_cast<std::size_t>(t)];
  if (tri.seg[i] != kNoSegment) return;  // an overlapping constraint keeps the first segment's identity
  tri.seg[i] = seg;
  CdtTriangle& nb = triangles_[static_cast<std::size_t>(tri.n[i])];
  nb.seg[edgeIn(nb, tri.v[prev(i)], tri.v[next(i)])] = seg;
}

std::pair<TriangleIndex, EdgeSlot> ConstrainedDelaunay::findEdge(VertexIndex a, VertexIndex b) const {
  std::pair<TriangleIndex, EdgeSlot> found{kNoTriangle, 0};
  if (a < 0 || triangleOf(a) < 0) return found;
  forEachTriangleAround(a, [&](TriangleIndex t) {
    const CdtTriangle& tri = triangle(t);
    const int k = cornerOf(tri, a);
    if (tri.v[next(k)] == b) found = {t, prev(k)};
  });
  return found;
}

void ConstrainedDelaunay::insertConstraint(VertexIndex a, VertexIndex b) {
  if (a == b) return;
  if (!triangulated()) {
    pendingConstraints_.emplace_back(a, b);
    return;
  }
  segments_.emplace_back(a, b);
  insertConstraintTriangulated(a, b, static_cast<SegmentIndex>(segments_.size() - 1));
}

void ConstrainedDelaunay::constrainHull() {
  for (std::size_t i = 0; i < triangles_.size(); ++i) {
    const CdtTriangle& tri = triangles_[i];
    if (!isGhost(tri)) continue;
    const int g = ghostCorner(tri);
    if (tri.seg[g] != kNoSegment) continue;
    segments_.emplace_back(tri.v[next(g)], tri.v[prev(g)]);
    markSegment(static_cast<TriangleIndex>(i), g, static_cast<SegmentIndex>(segments_.size() - 1));
  }
}

// Re-triangulates the pseudo-polygon on one side of the new constraint: base
// p->q with `chain` the outline from p to q on the left of p->q. Each step takes
// the chain vertex whose circle through p and q holds no other chain vertex.
static void triangulatePseudoPolygon(const ConstrainedDelaunay& cdt, VertexIndex p, VertexIndex q,
                                     const std::vector<VertexIndex>& chain,
                                     std::vector<std::array<VertexIndex, 3>>& out) {
  struct Task {
    VertexIndex p, q;
    std::size_t lo, hi;
  };
  std::vector<Task> tasks{{p, q, 0, chain.size()}};
  while (!tasks.empty()) {
    const Task task = tasks.back();
    tasks.pop_back();
    if (task.lo >= task.hi) continue;
    std::size_t c = task.lo;
    for (std::size_t j = task.lo + 1; j < task.hi; ++j) {
      if (incircle(cdt.point(task.p), cdt.point(task.q), cdt.point(chain[c]), cdt.point(chain[j])) > 0) c = j;
    }
    out.push_back({task.p, task.q, chain[c]});
    tasks.push_back({task.p, chain[c], task.lo, c});
    tasks.push_back({chain[c], task.q, c + 1, task.hi});
  }
}

void ConstrainedDelaunay::linkNew(const std::vector<TriangleIndex>& tris,
                                  const std::vector<BoundaryEdge>& boundary) {
  struct HalfEdge {
    std::uint64_t key;
    TriangleIndex tri;
    EdgeSlot index;
  };
  std::vector<HalfEdge> halves;
  halves.reserve(3 * tris.size());
  for (TriangleIndex t : tris) {
    const CdtTriangle& tri = triangle(t);
    for (int i = 0; i < 3; ++i) halves.push_back({edgeKey(tri.v[next(i)], tri.v[prev(i)]), t, i});
  }
  std::sort(halves.begin(), halves.end(), [](const HalfEdge& x, const HalfEdge& y) { return x.key < y.key; });
  auto findHalf = [&](std::uint64_t key) -> const HalfEdge* {
    auto it = std::lower_bound(halves.begin(), halves.end(), key,
                               [](const HalfEdge& h, std::uint64_t k) { return h.key < k; });
    return it != halves.end() && it->key == key ? &*it : nullptr;
  };
  for (const HalfEdge& h : halves) {
    CdtTriangle& tri = triangles_[static_cast<std::size_t>(h.tri)];
    const VertexIndex from = tri.v[next(h.index)], to = tri.v[prev(h.index)];
    if (const HalfEdge* twin = findHalf(edgeKey(to, from))) {
      tri.n[h.index] = twin->tri;
      continue;
    }
    const auto outer = std::find_if(boundary.begin(), boundary.end(),
                                    [&](const BoundaryEdge& e) { return e.from == from && e.to == to; });
    if (outer == boundary.end()) fault(TriangulationFaultKind::BrokenAdjacency);
    tri.n[h.index] = outer->outside;
    tri.seg[h.index] = outer->seg;
    setNeighbourBack(outer->outside, from, to, h.tri);
  }
}

void ConstrainedDelaunay::insertConstraintTriangulated(VertexIndex a, VertexIndex b, SegmentIndex seg) {
  const Point pb = point(b);
  while (a != b) {
    const Point pa = point(a);
    // Look around a for the edge a-b, a vertex on the way to b, or the
    // triangle through which the edge leaves a.
    TriangleIndex exitTriangle = kNoTriangle, markTri = kNoTriangle;
    VertexIndex nextVertex = kGhost;
    EdgeSlot markIndex = 0;
    const TriangleIndex first = triangleOf(a);
    TriangleIndex t = first;
    do {
      const CdtTriangle& tri = triangle(t);
      const int k = cornerOf(tri, a);
      const VertexIndex u = tri.v[next(k)], w = tri.v[prev(k)];
      if (u == b || (u != kGhost && orient2d(pa, pb, point(u)) == 0 && dot(pa, point(u), pb) > 0)) {
        nextVertex = u, markTri = t, markIndex = prev(k);
        break;
      }
      if (w == b || (w != kGhost && orient2d(pa, pb, point(w)) == 0 && dot(pa, point(w), pb) > 0)) {
        nextVertex = w, markTri = t, markIndex = next(k);
        break;
      }
      if (u != kGhost && w != kGhost && orient2d(pa, pb, point(u)) < 0 && orient2d(pa, pb, point(w)) > 0) {
        exitTriangle = t;
        break;
      }
      t = tri.n[next(k)];
    } while (t != first);

    if (nextVertex >= 0) {
      markSegment(markTri, markIndex, seg);
      a = nextVertex;
      continue;
    }
    if (exitTriangle < 0) fault(TriangulationFaultKind::LostPrecision);

    // Walk along a->b through the triangles it crosses, up to the first
    // vertex on the line (b, or a vertex the constraint runs through).
    std::vector<TriangleIndex> crossed{exitTriangle};
    std::vector<VertexIndex> left, right;
    const CdtTriangle& start = triangle(exitTriangle);
    const int k = cornerOf(start, a);
    VertexIndex u = start.v[next(k)], w = start.v[prev(k)];
    if (start.seg[k] != kNoSegment) fault(TriangulationFaultKind::CrossingConstraints);
    right.push_back(u);
    left.push_back(w);
    TriangleIndex current = exitTriangle;
    VertexIndex end = kGhost;
    while (end < 0) {
      const CdtTriangle& cur = triangle(current);
      const TriangleIndex nbId = cur.n[edgeIn(cur, u, w)];
      const CdtTriangle& nb = triangle(nbId);
      if (isGhost(nb)) fault(TriangulationFaultKind::LostPrecision);
      const EdgeSlot j = edgeIn(nb, w, u);
      const VertexIndex x = nb.v[j];
      crossed.push_back(nbId);
      const int side = orient2d(pa, pb, point(x));
      if (side == 0) {
        if (dot(pa, point(x), pb) <= 0) fault(TriangulationFaultKind::LostPrecision);
        end = x;
      } else if (side > 0) {
        if (nb.seg[next(j)] != kNoSegment) fault(TriangulationFaultKind::CrossingConstraints);  // edge u-x
        left.push_back(x);
        w = x;
      } else {
        if (nb.seg[prev(j)] != kNoSegment) fault(TriangulationFaultKind::CrossingConstraints);  // edge x-w
        right.push_back(x);
        u = x;
      }
      current = nbId;
    }

    std::vector<BoundaryEdge> boundary;
    for (TriangleIndex c : crossed) {
      const CdtTriangle& tri = triangle(c);
      for (int i = 0; i < 3; ++i) {
        if (std::find(crossed.begin(), crossed.end(), tri.n[i]) != crossed.end()) continue;
        boundary.push_back({tri.v[next(i)], tri.v[prev(i)], tri.n[i], tri.seg[i]});
      }
    }
    std::vector<std::array<VertexIndex, 3>> made;
    triangulatePseudoPolygon(*this, a, end, left, made);
    std::reverse(right.begin(), right.end());
    triangulatePseudoPolygon(*this, end, a, right, made);
    if (made.size() != crossed.size()) fault(TriangulationFaultKind::LostPrecision);
    for (std::size_t i = 0; i < made.size(); ++i) {
      CdtTriangle& tri = triangles_[static_cast<std::size_t>(crossed[i])];
      tri.v = made[i];
      tri.n = {kNoTriangle, kNoTriangle, kNoTriangle};
      tri.seg = {kNoSegment, kNoSegment, kNoSegment};
    }
    linkNew(crossed, boundary);
    for (TriangleIndex c : crossed) touch(c);
    const auto [edgeTri, edgeIdx] = findEdge(a, end);
    if (edgeTri < 0) fault(TriangulationFaultKind::BrokenAdjacency);
    markSegment(edgeTri, edgeIdx, seg);
    a = end;
  }
}

}  // namespace korvel::engine
