// The assembled matrix as a row map: rows in the order they were first
// touched, and within each row the columns in the order they were first
// touched. An entry once created stays, also when its value is 0.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace korvel::engine {

struct RowEntry {
  std::int32_t col = 0;
  double value = 0;
};

class RowMap {
 public:
  explicit RowMap(std::int32_t n = 0);

  std::int32_t size() const { return static_cast<std::int32_t>(present_.size()); }
  bool hasRow(std::int32_t row) const { return present_[static_cast<std::size_t>(row)] != 0; }
  // Rows that exist, in insertion order.
  std::span<const std::int32_t> rowOrder() const { return order_; }
  std::span<const RowEntry> row(std::int32_t row) const {
    const auto r = static_cast<std::size_t>(row);
    return {pool_.data() + start_[r], static_cast<std::size_t>(count_[r])};
  }
  std::size_t entryCount() const { return entries_; }

  // Sets aside room for every row, in row order, before any row exists (a
  // hint: rows grow as needed). Rows then lie in the pool in index order,
  // which keeps the element loop and the compressed copy cache-friendly.
  void reserveRows(std::span<const std::int32_t> capacities);

  // Adds to the entry, creating the row and the entry when absent.
  void add(std::int32_t row, std::int32_t col, double value);
  // Replaces the row by the one entry (row, row) = value; a new row goes last.
  void setUnitRow(std::int32_t row, double value);
  // Removes the entry when present; the row stays, even when emptied.
  void remove(std::int32_t row, std::int32_t col);
  // Appends a whole row as given (for rebuilding a map that was handed over).
  void appendRow(std::int32_t row, std::span<const RowEntry> entries);

 private:
  void touchRow(std::size_t row, std::int32_t minimumCapacity);
  void growRow(std::size_t row);

  // All rows live in one pool, each in its own slice [start, start + capacity).
  std::vector<RowEntry> pool_;
  std::vector<std::size_t> start_;
  std::vector<std::int32_t> count_;
  std::vector<std::int32_t> capacity_;
  std::vector<std::uint8_t> present_;
  std::vector<std::uint8_t> reserved_;
  std::vector<std::int32_t> order_;
  std::size_t entries_ = 0;
};

}  // namespace korvel::engine
