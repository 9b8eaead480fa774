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

  std::int32_t size() const { return static_cast<std::int32_t>(rows_.size()); }
  bool hasRow(std::int32_t row) const { return present_[static_cast<std::size_t>(row)] != 0; }
  // Rows that exist, in insertion order.
  std::span<const std::int32_t> rowOrder() const { return order_; }
  std::span<const RowEntry> row(std::int32_t row) const { return rows_[static_cast<std::size_t>(row)]; }
  std::size_t entryCount() const;

  // Adds to the entry, creating the row and the entry when absent.
  void add(std::int32_t row, std::int32_t col, double value);
  // Replaces the row by the one entry (row, row) = value; a new row goes last.
  void setUnitRow(std::int32_t row, double value);
  // Removes the entry when present; the row stays, even when emptied.
  void remove(std::int32_t row, std::int32_t col);
  // Appends a whole row as given (for rebuilding a map that was handed over).
  void appendRow(std::int32_t row, std::span<const RowEntry> entries);

 private:
  std::vector<RowEntry>& touchRow(std::int32_t row);

  std::vector<std::vector<RowEntry>> rows_;
  std::vector<std::uint8_t> present_;
  std::vector<std::int32_t> order_;
};

}  // namespace korvel::engine
