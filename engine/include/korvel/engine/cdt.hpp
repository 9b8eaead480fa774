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

#include "korvel/engine/mesh_types.hpp"

namespace korvel::engine {

inline constexpr std::int32_t kGhost = -1;
inline constexpr std::int32_t kNoSegment = -1;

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

// A fatal failure of the triangulation: crossing constraints, or a point that
// cannot be placed because precision ran out.
class TriangulationFault : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

inline constexpr std::string_view kCrossingConstraintsText = "Triangulation failed: constraint edges cross";
inline constexpr std::string_view kPrecisionText =
    "Triangulation failed: a refinement point could not be inserted";

struct CdtTriangle {
  std::array<std::int32_t, 3> v;    // counter-clockwise corners; kGhost for the vertex at infinity
  std::array<std::int32_t, 3> n;    // neighbour across the edge opposite v[i]
  std::array<std::int32_t, 3> seg;  // constraint segment of the edge opposite v[i], or kNoSegment
};

enum class VertexKind : std::uint8_t { Input, OnSegment, Free };

struct Location {
  enum class Kind { Inside, OnEdge, OnVertex, Outside, BlockedBySegment } kind = Kind::Inside;
  std::int32_t triangle = -1;
  int index = 0;  // edge (OnEdge, BlockedBySegment) or corner (OnVertex)
};

class ConstrainedDelaunay {
 public:
  // Checks one coordinate; throws CoordinateError when it is refused.
  static void validateCoordinate(double value);

  // Inserts a point (both coordinates validated, x first) and returns its
  // vertex; a point equal to an existing vertex returns that vertex.
  std::int32_t insertPoint(Point p);

  // Adds the constraint edge a-b. Shared end points, coinciding and
  // overlapping constraints are accepted; a vertex lying on the edge splits
  // it. Crossing an existing constraint throws TriangulationFault.
  void insertConstraint(std::int32_t a, std::int32_t b);

  bool triangulated() const { return !triangles_.empty(); }
  const std::vector<Point>& vertices() const { return vertices_; }
  const std::vector<CdtTriangle>& triangles() const { return triangles_; }
  static bool isGhost(const CdtTriangle& t) { return t.v[0] < 0 || t.v[1] < 0 || t.v[2] < 0; }
  Point point(std::int32_t v) const { return vertices_[static_cast<std::size_t>(v)]; }
  const CdtTriangle& triangle(std::int32_t t) const { return triangles_[static_cast<std::size_t>(t)]; }
  VertexKind vertexKind(std::int32_t v) const { return kinds_[static_cast<std::size_t>(v)]; }
  // The segment an OnSegment vertex was placed on.
  std::int32_t vertexSegment(std::int32_t v) const { return vertexSegment_[static_cast<std::size_t>(v)]; }
  // The end points of the constraint (or hull edge) a segment id stands for.
  std::pair<std::int32_t, std::int32_t> segmentEnds(std::int32_t seg) const {
    return segments_[static_cast<std::size_t>(seg)];
  }
  // A real triangle that has v as a corner.
  std::int32_t triangleOf(std::int32_t v) const { return vertexTriangle_[static_cast<std::size_t>(v)]; }

  // --- Operations used by the refinement ---

  // Makes every hull edge that is no constraint yet a segment of its own.
  void constrainHull();

  // Walks from triangle `start` towards p. With stopAtSegments the walk does
  // not cross constraint edges and reports the first one in its way.
  Location locate(Point p, std::int32_t start, bool stopAtSegments);

  // Inserts p at a location found by locate (Inside, OnEdge, Outside) and
  // returns the new vertex. Throws TriangulationFault for OnVertex.
  std::int32_t insertAt(Point p, const Location& where, VertexKind kind, std::int32_t segment);

  // Splits the edge opposite corner `index` of triangle t at p, placing p on
  // the edge even when rounding put it a hair beside the line. Throws
  // TriangulationFault when that would fold a triangle over.
  std::int32_t splitEdgeAt(std::int32_t t, int index, Point p, VertexKind kind);

  // Finds the triangle and edge index of the directed edge a->b, or {-1, 0}.
  std::pair<std::int32_t, int> findEdge(std::int32_t a, std::int32_t b) const;

  // Calls fn(triangle) for every triangle (ghosts included) around vertex v,
  // counter-clockwise. fn must not change the triangulation.
  template <class Fn>
  void forEachTriangleAround(std::int32_t v, Fn&& fn) const {
    const std::int32_t first = triangleOf(v);
    std::int32_t t = first;
    do {
      fn(t);
      const CdtTriangle& tri = triangle(t);
      const int k = tri.v[0] == v ? 0 : (tri.v[1] == v ? 1 : 2);
      t = tri.n[(k + 1) % 3];
    } while (t != first);
  }

 private:
  struct BoundaryEdge {
    std::int32_t from, to, outside, seg;
  };

  std::int32_t addVertex(Point p, VertexKind kind, std::int32_t segment);
  void buildFirstTriangle(std::size_t offLine);
  void placeVertex(std::int32_t v, const Location& where);
  void insertConstraintTriangulated(std::int32_t a, std::int32_t b, std::int32_t seg);
  void fanInsert(std::int32_t p, const std::vector<BoundaryEdge>& boundary,
                 const std::vector<std::int32_t>& reuse, std::int32_t splitA, std::int32_t splitB,
                 std::int32_t splitSegment, bool growsHull);
  std::vector<BoundaryEdge> boundaryOf(const Location& where) const;
  void linkNew(const std::vector<std::int32_t>& tris, const std::vector<BoundaryEdge>& boundary);
  void legalize(std::int32_t p, std::vector<std::int32_t>& stack, bool growsHull);
  void restoreDelaunayAround(std::int32_t v);
  bool shouldFlip(std::int32_t t, int i, bool growsHull) const;
  void flip(std::int32_t t, int i);
  void setNeighbourBack(std::int32_t outside, std::int32_t from, std::int32_t to, std::int32_t t);
  void markSegment(std::int32_t t, int i, std::int32_t seg);
  void touch(std::int32_t t);
  std::int32_t startTriangle() const;
  std::uint32_t nextRandom();

  std::vector<Point> vertices_;
  std::vector<VertexKind> kinds_;
  std::vector<std::int32_t> vertexSegment_;
  std::vector<std::int32_t> vertexTriangle_;
  std::vector<CdtTriangle> triangles_;
  std::vector<std::pair<std::int32_t, std::int32_t>> segments_;
  // Before the first triangle: exact duplicates are found through this map,
  // and constraints wait here.
  std::unordered_map<std::uint64_t, std::vector<std::int32_t>> pendingPoints_;
  std::vector<std::pair<std::int32_t, std::int32_t>> pendingConstraints_;
  std::int32_t lastVertex_ = -1;
  std::uint32_t random_ = 0x9e3779b9u;
};

}  // namespace korvel::engine
