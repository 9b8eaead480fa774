#include "korvel/engine/linear_algebra/row_map.hpp"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace korvel::engine {
namespace {

std::vector<std::pair<std::int32_t, double>> entries(const RowMap& rows, std::int32_t r) {
  std::vector<std::pair<std::int32_t, double>> out;
  for (const RowEntry& e : rows.row(r)) out.emplace_back(e.col, e.value);
  return out;
}

TEST(RowMap, KeepsFirstTouchOrderThroughGrowthAndRemoval) {
  RowMap rows(4);
  const std::vector<std::int32_t> capacities = {1, 1, 1, 1};
  rows.reserveRows(capacities);
  rows.add(2, 3, 1.0);
  rows.add(0, 0, 5.0);
  for (std::int32_t c : {1, 0, 3, 2}) rows.add(2, c, c * 10.0);  // outgrows the reserved room twice
  rows.add(2, 3, 0.5);
  EXPECT_EQ(std::vector<std::int32_t>(rows.rowOrder().begin(), rows.rowOrder().end()),
            (std::vector<std::int32_t>{2, 0}));
  using E = std::vector<std::pair<std::int32_t, double>>;
  EXPECT_EQ(entries(rows, 2), (E{{3, 31.5}, {1, 10}, {0, 0}, {2, 20}}));
  EXPECT_EQ(rows.entryCount(), 5u);

  rows.remove(2, 1);
  rows.remove(2, 7);  // absent: nothing happens
  EXPECT_EQ(entries(rows, 2), (E{{3, 31.5}, {0, 0}, {2, 20}}));
  rows.setUnitRow(2, 1);
  EXPECT_EQ(entries(rows, 2), (E{{2, 1}}));
  rows.setUnitRow(3, 1);  // a new row goes last
  EXPECT_EQ(rows.rowOrder().back(), 3);
  EXPECT_FALSE(rows.hasRow(1));
  EXPECT_EQ(rows.entryCount(), 3u);

  const std::vector<RowEntry> whole = {{1, 2.0}, {0, -1.0}, {3, 4.0}};
  rows.appendRow(1, whole);
  EXPECT_EQ(entries(rows, 1), (E{{1, 2}, {0, -1}, {3, 4}}));
  EXPECT_EQ(rows.entryCount(), 6u);
}

}  // namespace
}  // namespace korvel::engine
