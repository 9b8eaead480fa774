#include "korvel/engine/linear_algebra/row_map.hpp"

#include <algorithm>

namespace korvel::engine {

namespace {
constexpr std::int32_t kDefaultCapacity = 8;  // a node of a triangle mesh has about six neighbours
}

RowMap::RowMap(std::int32_t n)
    : start_(static_cast<std::size_t>(std::max(n, 0)), 0),
      count_(start_.size(), 0),
      capacity_(start_.size(), kDefaultCapacity),
      present_(start_.size(), 0),
      reserved_(start_.size(), 0) {}

void RowMap::reserveRows(std::span<const std::int32_t> capacities) {
  std::size_t total = 0;
  for (std::size_t r = 0; r < present_.size() && r < capacities.size(); ++r) {
    if (present_[r] || reserved_[r]) continue;
    capacity_[r] = std::max(capacities[r], 1);
    start_[r] = pool_.size() + total;
    total += static_cast<std::size_t>(capacity_[r]);
    reserved_[r] = 1;
  }
  pool_.resize(pool_.size() + total);
}

void RowMap::touchRow(std::size_t r, std::int32_t minimumCapacity) {
  if (present_[r]) return;
  present_[r] = 1;
  order_.push_back(static_cast<std::int32_t>(r));
  if (reserved_[r]) {
    while (capacity_[r] < minimumCapacity) growRow(r);
    return;
  }
  capacity_[r] = std::max({capacity_[r], minimumCapacity, 1});
  start_[r] = pool_.size();
  pool_.resize(pool_.size() + static_cast<std::size_t>(capacity_[r]));
}

void RowMap::growRow(std::size_t r) {
  // Moves the row to the end of the pool with twice the room; the old slice
  // stays unused.
  const std::size_t from = start_[r];
  const auto count = static_cast<std::size_t>(count_[r]);
  capacity_[r] *= 2;
  start_[r] = pool_.size();
  pool_.resize(pool_.size() + static_cast<std::size_t>(capacity_[r]));
  std::copy_n(pool_.begin() + static_cast<std::ptrdiff_t>(from), count,
              pool_.begin() + static_cast<std::ptrdiff_t>(start_[r]));
}

void RowMap::add(std::int32_t row, std::int32_t col, double value) {
  const auto r = static_cast<std::size_t>(row);
  touchRow(r, 1);
  RowEntry* entries = pool_.data() + start_[r];
  for (std::int32_t k = 0; k < count_[r]; ++k) {
    if (entries[k].col == col) {
      entries[k].value += value;
      return;
    }
  }
  if (count_[r] == capacity_[r]) growRow(r);
  pool_[start_[r] + static_cast<std::size_t>(count_[r]++)] = RowEntry{col, value};
  ++entries_;
}

void RowMap::setUnitRow(std::int32_t row, double value) {
  const auto r = static_cast<std::size_t>(row);
  touchRow(r, 1);
  entries_ = entries_ - static_cast<std::size_t>(count_[r]) + 1;
  count_[r] = 1;
  pool_[start_[r]] = RowEntry{row, value};
}

void RowMap::remove(std::int32_t row, std::int32_t col) {
  const auto r = static_cast<std::size_t>(row);
  if (!present_[r]) return;
  RowEntry* begin = pool_.data() + start_[r];
  RowEntry* end = begin + count_[r];
  RowEntry* it = std::find_if(begin, end, [col](const RowEntry& e) { return e.col == col; });
  if (it == end) return;
  std::copy(it + 1, end, it);
  --count_[r];
  --entries_;
}

void RowMap::appendRow(std::int32_t row, std::span<const RowEntry> entries) {
  const auto r = static_cast<std::size_t>(row);
  const auto needed = static_cast<std::int32_t>(entries.size());
  touchRow(r, needed);
  entries_ = entries_ - static_cast<std::size_t>(count_[r]) + entries.size();
  std::copy(entries.begin(), entries.end(), pool_.begin() + static_cast<std::ptrdiff_t>(start_[r]));
  count_[r] = needed;
}

}  // namespace korvel::engine
