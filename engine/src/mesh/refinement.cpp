// Delaunay refinement: encroached segments are split first (at midpoints, or
// on power-of-two shells around an input vertex so that segments meeting at
// a small angle are split at equal distances and stop encroaching each
// other); then each bad triangle gets a vertex at its circumcentre, unless
// that point would encroach a segment, in which case the segment is split
// instead. A triangle cut off between two segments meeting at a small input
// angle is left alone, since splitting it could never end.
//
// Only the triangles of the domain (the regions) are refined and only their
// vertices can encroach a segment, as if the faces outside had been removed:
// every edge between the domain and the outside is a segment, so neither a
// circumcentre nor a flip ever crosses into the outside, and the bounds and
// the termination argument are those of the domain alone.
#include "korvel/engine/mesh/refinement.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <deque>
#include <vector>

#include "korvel/engine/mesh/predicates.hpp"

namespace korvel::engine {
namespace {

constexpr double kDegreesToRadians = 0.017453292519943295;

double squaredDistance(Point a, Point b) {
  const double dx = a.x - b.x, dy = a.y - b.y;
  return dx * dx + dy * dy;
}

// p lies strictly inside the circle with diameter a-b.
bool encroaches(Point p, Point a, Point b) {
  return (a.x - p.x) * (b.x - p.x) + (a.y - p.y) * (b.y - p.y) < 0;
}

Point circumcentre(Point a, Point b, Point c) {
  const double bx = b.x - a.x, by = b.y - a.y;
  const double cx = c.x - a.x, cy = c.y - a.y;
  const double bLen = bx * bx + by * by, cLen = cx * cx + cy * cy;
  const double denominator = 2 * (bx * cy - by * cx);
  return {a.x + (cy * bLen - by * cLen) / denominator, a.y + (bx * cLen - cx * bLen) / denominator};
}

class Refiner {
 public:
  Refiner(ConstrainedDelaunay& cdt, const RefinementOptions& options, const RegionLocator* domain)
      : cdt_(cdt), options_(options), domain_(domain) {
    const double sine = std::sin(options.minAngleDeg * kDegreesToRadians);
    hasAngleBound_ = sine != 0;
    if (hasAngleBound_) {
      const double bound = 1 / (2 * sine);
      everyTriangleBad_ = bound <= 0;
      boundSquared_ = bound * bound;
    }
  }

  std::uint32_t run() {
    if (!cdt_.triangulated() || options_.maxAdditionalVertices == 0) return 0;
    if (!hasAngleBound_ && !(options_.maxArea > 0)) return 0;  // nothing to refine for
    cdt_.constrainHull();
    const auto count = static_cast<std::int32_t>(cdt_.triangles().size());
    for (std::int32_t t = 0; t < count; ++t) {
      if (ConstrainedDelaunay::isGhost(cdt_.triangle(t)) || !inDomain(t)) continue;
      queueEncroachedEdges(t);
      queueIfBad(t);
    }
    while (added_ < options_.maxAdditionalVertices) {
      if (!segments_.empty()) {
        const auto [a, b] = segments_.front();
        segments_.pop_front();
        splitSegment(a, b);
        continue;
      }
      if (bad_.empty()) break;
      const BadTriangle task = bad_.front();
      bad_.pop_front();
      const CdtTriangle& tri = cdt_.triangle(task.t);
      if (tri.v != task.v || !isBad(task.t)) continue;
      splitTriangle(task.t);
    }
    return added_;
  }

 private:
  struct BadTriangle {
    std::int32_t t;
    std::array<std::int32_t, 3> v;
  };

  // Whether the domain owns real triangle t. The answer is kept with the
  // corners it holds for: a slot the triangulation has since reused for
  // another triangle is asked again.
  bool inDomain(std::int32_t t) {
    if (domain_ == nullptr) return true;
    const auto slot = static_cast<std::size_t>(t);
    const CdtTriangle& tri = cdt_.triangle(t);
    if (slot < domainCorners_.size() && domainCorners_[slot] == tri.v) return domainInside_[slot] != 0;
    const bool inside =
        domain_->faceOwner(cdt_.point(tri.v[0]), cdt_.point(tri.v[1]), cdt_.point(tri.v[2])) >= 0;
    keepDomainAnswer(t, inside);
    return inside;
  }

  void keepDomainAnswer(std::int32_t t, bool inside) {
    const auto slot = static_cast<std::size_t>(t);
    if (slot >= domainCorners_.size()) {
      const std::size_t size = cdt_.triangles().size() + 1024;
      domainCorners_.resize(size, {kGhost, kGhost, kGhost});
      domainInside_.resize(size, 0);
    }
    domainCorners_[slot] = cdt_.triangle(t).v;
    domainInside_[slot] = inside ? 1 : 0;
  }

  bool isBad(std::int32_t t) const {
    const CdtTriangle& tri = cdt_.triangle(t);
    const Point a = cdt_.point(tri.v[0]), b = cdt_.point(tri.v[1]), c = cdt_.point(tri.v[2]);
    const double cross = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
    if (options_.maxArea > 0 && cross / 2 > options_.maxArea) return true;
    if (!hasAngleBound_) return false;
    if (everyTriangleBad_) return true;
    const double ab = squaredDistance(a, b), bc = squaredDistance(b, c), ca = squaredDistance(c, a);
    const double shortest = std::min({ab, bc, ca});
    // circumradius / shortest edge > bound, with R = |ab| |bc| |ca| / (2 cross)
    const double longerTwo = shortest == ab ? bc * ca : (shortest == bc ? ab * ca : ab * bc);
    if (!(longerTwo > 4 * boundSquared_ * cross * cross)) return false;
    return !betweenSmallAngleSegments(tri, a, b, c);
  }

  // The shortest edge joins two split points at equal distance from the
  // shared end of two segments: the triangle sits in a small input angle.
  bool betweenSmallAngleSegments(const CdtTriangle& tri, Point a, Point b, Point c) const {
    const double ab = squaredDistance(a, b), bc = squaredDistance(b, c), ca = squaredDistance(c, a);
    std::int32_t x, y;
    if (ab <= bc && ab <= ca) {
      x = tri.v[0], y = tri.v[1];
    } else if (bc <= ca) {
      x = tri.v[1], y = tri.v[2];
    } else {
      x = tri.v[2], y = tri.v[0];
    }
    if (cdt_.vertexKind(x) != VertexKind::OnSegment || cdt_.vertexKind(y) != VertexKind::OnSegment)
      return false;
    const std::int32_t sx = cdt_.vertexSegment(x), sy = cdt_.vertexSegment(y);
    if (sx == sy) return false;
    const auto [x1, x2] = cdt_.segmentEnds(sx);
    const auto [y1, y2] = cdt_.segmentEnds(sy);
    std::int32_t apex = -1;
    if (x1 == y1 || x1 == y2) apex = x1;
    if (x2 == y1 || x2 == y2) apex = x2;
    if (apex < 0) return false;
    const double dx = std::sqrt(squaredDistance(cdt_.point(x), cdt_.point(apex)));
    const double dy = std::sqrt(squaredDistance(cdt_.point(y), cdt_.point(apex)));
    return dx < 1.001 * dy && dx > 0.999 * dy;
  }

  void queueIfBad(std::int32_t t) {
    if (isBad(t)) bad_.push_back({t, cdt_.triangle(t).v});
  }

  // Segment edges of t whose diametral circle holds t's opposite corner.
  void queueEncroachedEdges(std::int32_t t) {
    const CdtTriangle& tri = cdt_.triangle(t);
    for (int i = 0; i < 3; ++i) {
      if (tri.seg[i] == kNoSegment || tri.v[i] == kGhost) continue;
      const std::int32_t a = tri.v[(i + 1) % 3], b = tri.v[(i + 2) % 3];
      if (encroaches(cdt_.point(tri.v[i]), cdt_.point(a), cdt_.point(b))) segments_.emplace_back(a, b);
    }
  }

  // A vertex placed inside a triangle of the domain changes only triangles of
  // that triangle's piece of the domain (its star stays within the segments
  // around it), so they are in the domain without asking; those around a
  // vertex on a segment may lie on the outer side.
  void afterInsert(std::int32_t v, bool withinDomain) {
    ++added_;
    cdt_.forEachTriangleAround(v, [&](std::int32_t t) {
      if (ConstrainedDelaunay::isGhost(cdt_.triangle(t))) return;
      if (withinDomain && domain_ != nullptr) {
        keepDomainAnswer(t, true);
      } else if (!inDomain(t)) {
        return;
      }
      queueEncroachedEdges(t);
      queueIfBad(t);
    });
  }

  void splitSegment(std::int32_t a, std::int32_t b) {
    auto [t, index] = cdt_.findEdge(a, b);
    if (t < 0) return;  // already split
    if (cdt_.triangle(t).seg[index] == kNoSegment) return;
    const bool aInput = cdt_.vertexKind(a) == VertexKind::Input;
    const bool bInput = cdt_.vertexKind(b) == VertexKind::Input;
    Point from = cdt_.point(a), to = cdt_.point(b);
    double fraction = 0.5;
    if (aInput != bInput) {
      if (bInput) std::swap(from, to);
      // Split at the power of two nearest half the length, measured from the input vertex.
      const double length = std::sqrt(squaredDistance(from, to));
      double shell = 1;
      while (length > 3 * shell) shell *= 2;
      while (length < 1.5 * shell) shell *= 0.5;
      fraction = shell / length;
    }
    const Point p{from.x + fraction * (to.x - from.x), from.y + fraction * (to.y - from.y)};
    const std::int32_t v = cdt_.splitEdgeAt(t, index, p, VertexKind::OnSegment);
    afterInsert(v, false);
  }

  void splitTriangle(std::int32_t t) {
    const CdtTriangle& tri = cdt_.triangle(t);
    const Point c = circumcentre(cdt_.point(tri.v[0]), cdt_.point(tri.v[1]), cdt_.point(tri.v[2]));
    if (!std::isfinite(c.x) || !std::isfinite(c.y))
      throw TriangulationFault(TriangulationFaultKind::LostPrecision);
    const Location where = cdt_.locate(c, t, true);
    switch (where.kind) {
      case Location::Kind::BlockedBySegment: {
        queueSegmentEdge(where.triangle, where.index);
        requeue(t);
        return;
      }
      case Location::Kind::OnEdge:
        if (cdt_.triangle(where.triangle).seg[where.index] != kNoSegment) {
          queueSegmentEdge(where.triangle, where.index);
          requeue(t);
          return;
        }
        break;
      case Location::Kind::Inside: break;
      case Location::Kind::OnVertex:
      case Location::Kind::Outside: throw TriangulationFault(TriangulationFaultKind::LostPrecision);
    }
    if (queueSegmentsEncroachedBy(c, where)) {
      requeue(t);
      return;
    }
    afterInsert(cdt_.insertAt(c, where, VertexKind::Free, kNoSegment), true);
  }

  void requeue(std::int32_t t) { bad_.push_back({t, cdt_.triangle(t).v}); }

  void queueSegmentEdge(std::int32_t t, int index) {
    const CdtTriangle& tri = cdt_.triangle(t);
    segments_.emplace_back(tri.v[(index + 1) % 3], tri.v[(index + 2) % 3]);
  }

  // Searches the triangles whose circumcircle holds c (the ones the insertion
  // would replace) for segments on their outline that c would encroach.
  bool queueSegmentsEncroachedBy(Point c, const Location& where) {
    if (marks_.size() < cdt_.triangles().size()) marks_.resize(cdt_.triangles().size() + 1024, 0);
    ++stamp_;
    std::vector<std::int32_t>& stack = stack_;
    stack.clear();
    stack.push_back(where.triangle);
    marks_[static_cast<std::size_t>(where.triangle)] = stamp_;
    if (where.kind == Location::Kind::OnEdge) {
      const std::int32_t other = cdt_.triangle(where.triangle).n[where.index];
      stack.push_back(other);
      marks_[static_cast<std::size_t>(other)] = stamp_;
    }
    bool found = false;
    while (!stack.empty()) {
      const std::int32_t t = stack.back();
      stack.pop_back();
      const CdtTriangle& tri = cdt_.triangle(t);
      for (int i = 0; i < 3; ++i) {
        const std::int32_t a = tri.v[(i + 1) % 3], b = tri.v[(i + 2) % 3];
        if (tri.seg[i] != kNoSegment) {
          if (encroaches(c, cdt_.point(a), cdt_.point(b))) {
            segments_.emplace_back(a, b);
            found = true;
          }
          continue;
        }
        const std::int32_t nb = tri.n[i];
        if (marks_[static_cast<std::size_t>(nb)] == stamp_) continue;
        const CdtTriangle& next = cdt_.triangle(nb);
        if (ConstrainedDelaunay::isGhost(next)) continue;
        if (incircle(cdt_.point(next.v[0]), cdt_.point(next.v[1]), cdt_.point(next.v[2]), c) <= 0) continue;
        marks_[static_cast<std::size_t>(nb)] = stamp_;
        stack.push_back(nb);
      }
    }
    return found;
  }

  ConstrainedDelaunay& cdt_;
  RefinementOptions options_;
  const RegionLocator* domain_;
  std::vector<std::array<std::int32_t, 3>> domainCorners_;
  std::vector<std::uint8_t> domainInside_;
  bool hasAngleBound_ = false;
  bool everyTriangleBad_ = false;
  double boundSquared_ = 0;
  std::uint32_t added_ = 0;
  std::deque<std::pair<std::int32_t, std::int32_t>> segments_;
  std::deque<BadTriangle> bad_;
  std::vector<std::uint32_t> marks_;
  std::uint32_t stamp_ = 0;
  std::vector<std::int32_t> stack_;
};

}  // namespace

std::uint32_t refine(ConstrainedDelaunay& cdt, const RefinementOptions& options,
                     const RegionLocator* domain) {
  return Refiner(cdt, options, domain).run();
}

}  // namespace korvel::engine
