// Constrained Delaunay triangulation over double coordinates, built
// incrementally: points are inserted with Lawson flips, constraint edges by
// removing the triangles they cross and re-triangulating both sides.
//
// Triangles are stored counter-clockwise; the region outside the convex hull
// is covered by "ghost" triangles that join each hull edge to a vertex at
// infinity (kGhost), so that points outside the hull need no special walk.
// Until three non-collinear points exist there is no triangle at all; the
// points and constraints seen so far are kept and triangulated as soon as
// the first point off their line arrives.
#pragma once

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "korvel/engine/mesh/mesh_types.hpp"

namespace korvel::engine {

// What each index counts: a signature says which list it indexes.
using VertexIndex = std::int32_t;    // into vertices()
using TriangleIndex = std::int32_t;  // into triangles(), ghosts included
using SegmentIndex = std::int32_t;   // into the constraint segments (hull edges included)
using EdgeSlot = int;                // 0..2 within a triangle: the edge opposite corner i

inline constexpr VertexIndex kGhost = -1;
inline constexpr TriangleIndex kNoTriangle = -1;
inline constexpr SegmentIndex kNoSegment = -1;

// Limits of the accepted coordinate magnitudes (2^-142 and 2^201): within
// them the exact predicates cannot overflow or underflow.
inline constexpr double kSmallestCoordinate = 1.793662034335766e-43;
inline constexpr double kLargestCoordinate = 3.2138760885179806e60;

enum class CoordinateFault { NotANumber, TooSmall, TooLarge };

// The error kinds' names as the wrapper reports them.
constexpr std::string_view coordinateFaultName(CoordinateFault fault) {
  switch (fault) {
    case CoordinateFault::NotANumber: return "NAN";
    case CoordinateFault::TooSmall: return "TooSmall";
    case CoordinateFault::TooLarge: break;
  }
  return "TooLarge";
}

class CoordinateError : public std::runtime_error {
 public:
  explicit CoordinateError(CoordinateFault fault)
      : std::runtime_error(std::string(coordinateFaultName(fault))), fault_(fault) {}
  CoordinateFault fault() const noexcept { return fault_; }

 private:
  CoordinateFault fault_;
};

inline constexpr std::string_view kCrossingConstraintsText = "Triangulation failed: constraint edges cross";
inline constexpr std::string_view kPrecisionText =
    "Triangulation failed: a refinement point could not be inserted";

// What went wrong, for callers and tests; the user sees one of two texts.
enum class TriangulationFaultKind {
  CrossingConstraints,  // a constraint edge crosses another
  LostPrecision,        // a point or constraint could not be placed where the predicates put it
  BrokenAdjacency,      // an edge a neighbour must share was not there
  CapacityExceeded,     // more vertices or triangles than an index can count
};

constexpr std::string_view triangulationFaultText(TriangulationFaultKind kind) {
  return kind == TriangulationFaultKind::CrossingConstraints ? kCrossingConstraintsText : kPrecisionText;
}

// A fatal failure of the triangulation.
class TriangulationFault : public std::runtime_error {
 public:
  explicit TriangulationFault(TriangulationFaultKind kind)
      : std::runtime_error(std::string(triangulationFaultText(kind))), kind_(kind) {}
  TriangulationFaultKind kind() const noexcept { return kind_; }

 private:
  TriangulationFaultKind kind_;
};

struct CdtTriangle {
  std::array<VertexIndex, 3> v;     // counter-clockwise corners; kGhost for the vertex at infinity
  std::array<TriangleIndex, 3> n;   // neighbour across the edge opposite v[i]
  std::array<SegmentIndex, 3> seg;  // constraint segment of the edge opposite v[i], or kNoSegment
};

enum class VertexKind : std::uint8_t { Input, OnSegment, Free };

struct Location {
  enum class Kind { Inside, OnEdge, OnVertex, Outside, BlockedBySegment } kind = Kind::Inside;
  TriangleIndex triangle = kNoTriangle;
  int index = 0;  // edge slot (OnEdge, BlockedBySegment) or corner (OnVertex)
};

class ConstrainedDelaunay {
 public:
  // Checks one coordinate; throws CoordinateError when it is refused.
  static void validateCoordinate(double value);

  // Inserts a point (both coordinates validated, x first) and returns its
  // vertex; a point equal to an existing vertex returns that vertex.
  VertexIndex insertPoint(Point p);

  // Adds the constraint edge a-b. Shared end points, coinciding and
  // overlapping constraints are accepted; a vertex lying on the edge splits
  // it. Crossing an existing constraint throws TriangulationFault.
  void insertConstraint(VertexIndex a, VertexIndex b);

  bool triangulated() const { return !triangles_.empty(); }
  const std::vector<Point>& vertices() const { return vertices_; }
  const std::vector<CdtTriangle>& triangles() const { return triangles_; }
  static bool isGhost(const CdtTriangle& t) { return t.v[0] < 0 || t.v[1] < 0 || t.v[2] < 0; }
  Point point(VertexIndex v) const { return vertices_[static_cast<std::size_t>(v)]; }
  const CdtTriangle& triangle(TriangleIndex t) const { return triangles_[static_cast<std::size_t>(t)]; }
  VertexKind vertexKind(VertexIndex v) const { return kinds_[static_cast<std::size_t>(v)]; }
  // The segment an OnSegment vertex was placed on.
  SegmentIndex vertexSegment(VertexIndex v) const { return vertexSegment_[static_cast<std::size_t>(v)]; }
  // The end points of the constraint (or hull edge) a segment id stands for.
  std::pair<VertexIndex, VertexIndex> segmentEnds(SegmentIndex seg) const {
    return segments_[static_cast<std::size_t>(seg)];
  }
  // A real triangle that has v as a corner.
  TriangleIndex triangleOf(VertexIndex v) const { return vertexTriangle_[static_cast<std::size_t>(v)]; }

  // --- Operations used by the refinement ---

  // Makes every hull edge that is no constraint yet a segment of its own.
  void constrainHull();

  // Walks from triangle `start` towards p. With stopAtSegments the walk does
  // not cross constraint edges and reports the first one in its way.
  Location locate(Point p, TriangleIndex start, bool stopAtSegments);

  // Inserts p at a location found by locate (Inside, OnEdge, Outside) and
  // returns the new vertex. Throws TriangulationFault for OnVertex.
  VertexIndex insertAt(Point p, const Location& where, VertexKind kind, SegmentIndex segment);

  // Splits the edge opposite corner `index` of triangle t at p, placing p on
  // the edge even when rounding put it a hair beside the line. Throws
  // TriangulationFault when that would fold a triangle over.
  VertexIndex splitEdgeAt(TriangleIndex t, EdgeSlot index, Point p, VertexKind kind);

  // Finds the triangle and edge slot of the directed edge a->b, or {kNoTriangle, 0}.
  std::pair<TriangleIndex, EdgeSlot> findEdge(VertexIndex a, VertexIndex b) const;

  // Calls fn(triangle) for every triangle (ghosts included) around vertex v,
  // counter-clockwise. fn must not change the triangulation.
  template <class Fn>
  void forEachTriangleAround(VertexIndex v, Fn&& fn) const {
    const TriangleIndex first = triangleOf(v);
    TriangleIndex t = first;
    do {
      fn(t);
      const CdtTriangle& tri = triangle(t);
      const int k = tri.v[0] == v ? 0 : (tri.v[1] == v ? 1 : 2);
      t = tri.n[(k + 1) % 3];
    } while (t != first);
  }

 private:
  struct BoundaryEdge {
    VertexIndex from, to;
    TriangleIndex outside;
    SegmentIndex seg;
  };

  VertexIndex addVertex(Point p, VertexKind kind, SegmentIndex segment);
  TriangleIndex addTriangle(const CdtTriangle& t);
  void buildFirstTriangle(std::size_t offLine);
  void placeVertex(VertexIndex v, const Location& where);
  void insertConstraintTriangulated(VertexIndex a, VertexIndex b, SegmentIndex seg);
  void fanInsert(VertexIndex p, const std::vector<BoundaryEdge>& boundary,
                 const std::vector<TriangleIndex>& reuse, VertexIndex splitA, VertexIndex splitB,
                 SegmentIndex splitSegment, bool growsHull);
  std::vector<BoundaryEdge> boundaryOf(const Location& where) const;
  void linkNew(const std::vector<TriangleIndex>& tris, const std::vector<BoundaryEdge>& boundary);
  void legalize(VertexIndex p, std::vector<TriangleIndex>& stack, bool growsHull);
  void restoreDelaunayAround(VertexIndex v);
  bool shouldFlip(TriangleIndex t, int i, bool growsHull) const;
  void flip(TriangleIndex t, int i);
  void setNeighbourBack(TriangleIndex outside, VertexIndex from, VertexIndex to, TriangleIndex t);
  void markSegment(TriangleIndex t, EdgeSlot i, SegmentIndex seg);
  void touch(TriangleIndex t);
  TriangleIndex startTriangle() const;
  std::uint32_t nextRandom();

  std::vector<Point> vertices_;
  std::vector<VertexKind> kinds_;
  std::vector<SegmentIndex> vertexSegment_;
  std::vector<TriangleIndex> vertexTriangle_;
  std::vector<CdtTriangle> triangles_;
  std::vector<std::pair<VertexIndex, VertexIndex>> segments_;
  // Before the first triangle: exact duplicates are found through this map,
  // and constraints wait here.
  std::unordered_map<std::uint64_t, std::vector<VertexIndex>> pendingPoints_;
  std::vector<std::pair<VertexIndex, VertexIndex>> pendingConstraints_;
  VertexIndex lastVertex_ = kGhost;
  std::uint32_t random_ = 0x9e3779b9u;
};

}  // namespace korvel::engine
