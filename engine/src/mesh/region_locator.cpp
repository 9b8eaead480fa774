#include "korvel/engine/mesh/region_locator.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace korvel::engine {
namespace {

// Rings shorter than this are tested edge by edge: a band index would cost
// more than it saves.
constexpr std::size_t kIndexedRingSize = 24;
constexpr std::uint32_t kMaxBands = 1u << 16;
constexpr std::uint32_t kMaxGridSide = 256;
constexpr std::size_t kMaxIndexEntries = std::size_t{1} << 22;  // region entries over all grid cells
constexpr std::size_t kEntriesPerEdge = 16;                     // band entries per ring edge, on average

// The crossing test's x may land a few units in the last place beyond the
// ring's own x range; a box widened by far more than that never excludes a
// point the test would count as inside.
double xMargin(double minX, double maxX) {
  return 1e-9 * (std::max(std::fabs(minX), std::fabs(maxX)) + 1);
}

// Whether the edge from pj to pi crosses the horizontal through (x, y) to the
// right of x: the condition and arithmetic of the plain test, in its order.
bool crosses(const Point& pi, const Point& pj, double x, double y) {
  return (pi.y > y) != (pj.y > y) && x < pi.x + ((y - pi.y) * (pj.x - pi.x)) / (pj.y - pi.y);
}

}  // namespace

bool ringContains(std::span<const Point> ring, double x, double y) {
  bool inside = false;
  const std::size_t n = ring.size();
  for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
    if (crosses(ring[i], ring[j], x, y)) inside = !inside;
  }
  return inside;
}

std::uint32_t RegionLocator::Bands::of(double value) const {
  if (!(value > low)) return 0;
  const double f = (value - low) * scale;
  if (!(f < static_cast<double>(count))) return count - 1;
  return std::min(static_cast<std::uint32_t>(f), count - 1);
}

RegionLocator::RegionLocator(std::span<const InputRegion> regions) : regions_(regions) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  all_ = {kInf, -kInf, kInf, -kInf};
  boxes_.reserve(regions.size());
  rings_.resize(regions.size());
  for (std::size_t r = 0; r < regions.size(); ++r) {
    const auto& ring = regions[r].vertices;
    Box box{kInf, -kInf, kInf, -kInf};
    for (const Point& p : ring) {
      box.minX = std::min(box.minX, p.x);
      box.maxX = std::max(box.maxX, p.x);
      box.minY = std::min(box.minY, p.y);
      box.maxY = std::max(box.maxY, p.y);
    }
    if (!ring.empty()) {
      const double margin = xMargin(box.minX, box.maxX);
      box.minX -= margin;
      box.maxX += margin;
    }
    boxes_.push_back(box);
    all_ = {std::min(all_.minX, box.minX), std::max(all_.maxX, box.maxX), std::min(all_.minY, box.minY),
            std::max(all_.maxY, box.maxY)};

    if (ring.size() < kIndexedRingSize || !(box.maxY > box.minY) || !std::isfinite(box.maxY - box.minY))
      continue;
    RingIndex& index = rings_[r];
    const auto n = ring.size();
    const auto span = [&](std::size_t i) {
      const Point& a = ring[i];
      const Point& b = ring[i == 0 ? n - 1 : i - 1];
      return std::pair{index.bands.of(std::min(a.y, b.y)), index.bands.of(std::max(a.y, b.y))};
    };
    // Edges that each span most of the height (a comb) would fill every
    // band: fewer bands keep the lists within a bound of the ring's size.
    index.bands.low = box.minY;
    for (auto count = static_cast<std::uint32_t>(std::min<std::size_t>(n / 2, kMaxBands));; count /= 2) {
      index.bands.count = count;
      index.bands.scale = count / (box.maxY - box.minY);
      std::size_t entries = 0;
      for (std::size_t i = 0; i < n; ++i) {
        const auto [first, last] = span(i);
        entries += last - first + 1;
      }
      if (entries <= kEntriesPerEdge * n || count == 1) break;
    }
    index.start.assign(index.bands.count + 1, 0);
    for (std::size_t i = 0; i < n; ++i) {
      if (ring[i].y == ring[i == 0 ? n - 1 : i - 1].y) continue;  // a level edge crosses no horizontal
      const auto [first, last] = span(i);
      for (std::uint32_t band = first; band <= last; ++band) ++index.start[band + 1];
    }
    for (std::uint32_t band = 0; band < index.bands.count; ++band) index.start[band + 1] += index.start[band];
    index.edges.resize(index.start.back());
    std::vector<std::uint32_t> fill(index.start.begin(), index.start.end() - 1);
    for (std::size_t i = 0; i < n; ++i) {
      if (ring[i].y == ring[i == 0 ? n - 1 : i - 1].y) continue;
      const auto [first, last] = span(i);
      for (std::uint32_t band = first; band <= last; ++band)
        index.edges[fill[band]++] = static_cast<std::uint32_t>(i);
    }
  }

  if (regions.empty() || !(all_.maxX >= all_.minX) || !(all_.maxY >= all_.minY)) return;
  const auto bandsOver = [](double low, double high, std::uint32_t side) {
    Bands bands{low, 0, side};
    const double extent = high - low;
    if (extent > 0 && std::isfinite(extent))
      bands.scale = side / extent;
    else
      bands.count = 1;
    return bands;
  };
  const auto eachCell = [&](const Box& box, auto visit) {
    const std::uint32_t c0 = columns_.of(box.minX), c1 = columns_.of(box.maxX);
    const std::uint32_t r0 = rows_.of(box.minY), r1 = rows_.of(box.maxY);
    for (std::uint32_t row = r0; row <= r1; ++row) {
      for (std::uint32_t column = c0; column <= c1; ++column)
        visit(static_cast<std::size_t>(row) * columns_.count + column);
    }
  };
  // Regions that all cover much of the plane (stacked layers) would fill
  // every cell: a coarser grid keeps the lists within a bound, down to one
  // cell, which is the plain scan again.
  const std::size_t budget = std::max<std::size_t>(kMaxIndexEntries, regions.size());
  auto side = static_cast<std::uint32_t>(
      std::clamp<double>(std::ceil(std::sqrt(static_cast<double>(regions.size()))), 1, kMaxGridSide));
  for (;; side /= 2) {
    columns_ = bandsOver(all_.minX, all_.maxX, side);
    rows_ = bandsOver(all_.minY, all_.maxY, side);
    std::size_t entries = 0;
    for (const Box& box : boxes_) {
      entries += static_cast<std::size_t>(columns_.of(box.maxX) - columns_.of(box.minX) + 1) *
                 (rows_.of(box.maxY) - rows_.of(box.minY) + 1);
    }
    if (entries <= budget || side == 1) break;
  }
  cellStart_.assign(static_cast<std::size_t>(columns_.count) * rows_.count + 1, 0);
  for (std::size_t r = 0; r < regions.size(); ++r) {
    if (regions[r].vertices.empty()) continue;
    eachCell(boxes_[r], [&](std::size_t cell) { ++cellStart_[cell + 1]; });
  }
  for (std::size_t cell = 0; cell + 1 < cellStart_.size(); ++cell) cellStart_[cell + 1] += cellStart_[cell];
  cellRegions_.resize(cellStart_.back());
  std::vector<std::uint32_t> fill(cellStart_.begin(), cellStart_.end() - 1);
  for (std::size_t r = 0; r < regions.size(); ++r) {
    if (regions[r].vertices.empty()) continue;
    eachCell(boxes_[r],
             [&](std::size_t cell) { cellRegions_[fill[cell]++] = static_cast<std::uint32_t>(r); });
  }
}

bool RegionLocator::contains(std::size_t region, double x, double y) const {
  const auto& ring = regions_[region].vertices;
  const RingIndex& index = rings_[region];
  if (index.start.empty()) return ringContains(ring, x, y);
  const std::uint32_t band = index.bands.of(y);
  const std::size_t n = ring.size();
  bool inside = false;
  for (std::uint32_t k = index.start[band]; k < index.start[band + 1]; ++k) {
    const std::size_t i = index.edges[k];
    if (crosses(ring[i], ring[i == 0 ? n - 1 : i - 1], x, y)) inside = !inside;
  }
  return inside;
}

std::int64_t RegionLocator::owner(double x, double y) const {
  // Outside every box (or no number at all) no outline can hold the point.
  if (cellStart_.empty() || !(x >= all_.minX && x <= all_.maxX && y >= all_.minY && y < all_.maxY)) return -1;
  const std::size_t cell = static_cast<std::size_t>(rows_.of(y)) * columns_.count + columns_.of(x);
  for (std::uint32_t k = cellStart_[cell + 1]; k-- > cellStart_[cell];) {
    const std::uint32_t r = cellRegions_[k];
    const Box& box = boxes_[r];
    if (!(y >= box.minY && y < box.maxY) || x < box.minX || x > box.maxX) continue;
    if (contains(r, x, y)) return r;
  }
  return -1;
}

}  // namespace korvel::engine
