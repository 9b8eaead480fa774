/*
 * Holds a sparse matrix as one list of (column, value) entries per row, for rows 0 to n-1.
 * touchRow marks a row present the first time any writer reaches it and records it in order_, so
 * order_ lists rows in first-touch order without repeats. add sums into an existing column entry,
 * while setUnitRow and appendRow replace a row's contents.
 */
#include "korvel/engine/row_map.hpp"

#include <algorithm>

namespace korvel::engine {

// A negative n gives a map with no rows.
RowMap::RowMap(std::int32_t n) : rows_(static_cast<std::size_t>(std::max(n, 0))), present_(rows_.size(), 0) {}

std::size_t RowMap::entryCount() const {
  std::size_t count = 0;
  for (const auto& entries : rows_) count += entries.size();
  return count;
}

std::vector<RowEntry>& RowMap::touchRow(std::int32_t row) {
  const auto r = static_cast<std::size_t>(row);
  if (!present_[r]) {
    present_[r] = 1;
    order_.push_back(row);
    rows_[r].reserve(8);  // a node of a triangle mesh has about six neighbours
  }
  return rows_[r];
}

void RowMap::add(std::int32_t row, std::int32_t col, double value) {
  auto& entries = touchRow(row);
  // A repeated (row, col) sums into its one existing entry.
  for (RowEntry& entry : entries) {
    if (entry.col == col) {
      entry.value += value;
      return;
    }
  }
  entries.push_back(RowEntry{col, value});
}

void RowMap::setUnitRow(std::int32_t row, double value) {
  auto& entries = touchRow(row);
  entries.clear();
  entries.push_back(RowEntry{row, value});
}

// Leaves the row marked present and in order_ even when this empties it; row must lie in [0, n).
void RowMap::remove(std::int32_t row, std::int32_t col) {
  auto& entries = rows_[static_cast<std::size_t>(row)];
  auto it = std::find_if(entries.begin(), entries.end(), [col](const RowEntry& e) { return e.col == col; });
  if (it != entries.end()) entries.erase(it);
}

void RowMap::appendRow(std::int32_t row, std::span<const RowEntry> entries) {
  auto& target = touchRow(row);
  target.assign(entries.begin(), entries.end());
}

}  // namespace korvel::engine
