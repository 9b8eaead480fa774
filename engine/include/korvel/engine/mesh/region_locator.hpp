// Which region owns a point: the last region in the list whose outline holds
// it by the even-odd rule. A grid over the regions' boxes picks the few
// regions worth testing, and each long outline keeps its edges sorted into
// horizontal bands, so a test reads only the edges at the point's height.
// The crossing test itself is the plain one, so every answer is the one a
// scan of every region and every edge would give.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "korvel/engine/mesh/mesh_types.hpp"

namespace korvel::engine {

// The plain even-odd crossing test on a ring (the reference for the locator).
bool ringContains(std::span<const Point> ring, double x, double y);

class RegionLocator {
 public:
  // The regions must outlive the locator.
  explicit RegionLocator(std::span<const InputRegion> regions);

  // The position of the owning region, or -1 when no region holds the point.
  std::int64_t owner(double x, double y) const;

  // The owner of a triangle's centroid, summed as ((a + b) + c) / 3: the
  // region the triangle belongs to, or -1 for a face outside every region.
  std::int64_t faceOwner(Point a, Point b, Point c) const {
    return owner(((a.x + b.x) + c.x) / 3, ((a.y + b.y) + c.y) / 3);
  }

 private:
  // Equal-height bands over a range; monotone, so a value between two others
  // never falls in a band outside theirs.
  struct Bands {
    double low = 0, scale = 0;
    std::uint32_t count = 1;
    std::uint32_t of(double value) const;
  };
  struct Box {
    double minX = 0, maxX = 0, minY = 0, maxY = 0;
  };
  struct RingIndex {
    Bands bands;
    std::vector<std::uint32_t> start;  // count + 1 offsets into edges
    std::vector<std::uint32_t> edges;  // the end vertex i of edge (i - 1, i)
  };

  bool contains(std::size_t region, double x, double y) const;

  std::span<const InputRegion> regions_;
  std::vector<Box> boxes_;        // x widened by a margin above rounding; y exact
  std::vector<RingIndex> rings_;  // empty for short rings, tested edge by edge
  Box all_{};
  Bands columns_, rows_;
  std::vector<std::uint32_t> cellStart_;
  std::vector<std::uint32_t> cellRegions_;  // ascending within a cell
};

}  // namespace korvel::engine
