#include "korvel/engine/linear_algebra/supernodes.hpp"

#include <algorithm>

#include "korvel/engine/common/errors.hpp"
#include "korvel/engine/common/in_runs.hpp"

namespace korvel::engine {
namespace {

constexpr std::int32_t kNone = -1;
// Chains per run of the structure loop (see in_runs.hpp).
constexpr std::size_t kRunLength = 1024;

// Merging rules: a merged supernode is taken only while its explicit zeros
// stay under a share of its panel that shrinks as the panel grows (measured
// on meshes of 10k to 100k nodes: larger shares or merging small supernodes
// unconditionally cost more in wasted work than the fewer, larger blocks
// save).
struct ZeroShare {
  std::int64_t maxColumns;
  double share;
};
constexpr ZeroShare kZeroShares[] = {{16, 0.3}, {48, 0.05}};
constexpr double kLargeZeroShare = 0.02;

// Entries of a panel's lower trapezoid, diagonal included.
std::int64_t trapezoid(std::int64_t cols, std::int64_t rows) {
  return cols * rows - cols * (cols - 1) / 2;
}

bool worthMerging(std::int64_t cols, std::int64_t rows, std::int64_t trueEntries) {
  const auto total = static_cast<double>(trapezoid(cols, rows));
  const double zeros = total - static_cast<double>(trueEntries);
  for (const ZeroShare& z : kZeroShares) {
    if (cols <= z.maxColumns) return zeros < z.share * total;
  }
  return zeros < kLargeZeroShare * total;
}

// Chains: a column joins the one before it when it is that column's parent
// and holds the same rows below.
std::vector<std::int32_t> chainsOf(std::span<const std::int32_t> parent,
                                   std::span<const std::int64_t> count) {
  const auto n = static_cast<std::int32_t>(parent.size());
  std::vector<std::int32_t> chains;
  for (std::int32_t j = 0; j < n; ++j) {
    const auto jj = static_cast<std::size_t>(j);
    if (j == 0 || parent[jj - 1] != j || count[jj - 1] != count[jj] + 1) chains.push_back(j);
  }
  chains.push_back(n);
  return chains;
}

// Supernodes: runs of chains, each merged into the next one when the last
// column's parent lies in it and the explicit zeros stay few.
std::vector<std::int32_t> partition(std::span<const std::int32_t> parent, std::span<const std::int64_t> count,
                                    const std::vector<std::int32_t>& chains) {
  const auto n = static_cast<std::int32_t>(parent.size());

  std::vector<std::int32_t> first;
  if (n == 0) {
    first.push_back(0);
    return first;
  }
  auto stats = [&](std::size_t c, std::int64_t& cols, std::int64_t& rows) {
    cols = chains[c + 1] - chains[c];
    rows = count[static_cast<std::size_t>(chains[c])] + 1;
  };
  std::int32_t groupStart = 0;
  std::int64_t groupCols = 0, groupRows = 0;
  stats(0, groupCols, groupRows);
  std::int64_t groupTrue = trapezoid(groupCols, groupRows);
  for (std::size_t c = 1; c + 1 < chains.size(); ++c) {
    std::int64_t cols = 0, rows = 0;
    stats(c, cols, rows);
    const std::int64_t trueEntries = trapezoid(cols, rows);
    const std::int32_t f = chains[c], up = parent[static_cast<std::size_t>(f) - 1];
    if (up >= f && up < chains[c + 1] &&
        worthMerging(groupCols + cols, groupCols + rows, groupTrue + trueEntries)) {
      groupRows = groupCols + rows;
      groupCols += cols;
      groupTrue += trueEntries;
      continue;
    }
    first.push_back(groupStart);
    groupStart = f;
    groupCols = cols;
    groupRows = rows;
    groupTrue = trueEntries;
  }
  first.push_back(groupStart);
  first.push_back(n);
  return first;
}

}  // namespace

Supernodes findSupernodes(std::span<const std::int32_t> parent, std::span<const std::int64_t> count,
                          const SparseColumns& lower) {
  const auto n = static_cast<std::int32_t>(parent.size());
  Supernodes s;
  s.chainFirst = chainsOf(parent, count);
  s.first = partition(parent, count, s.chainFirst);
  const auto nc = static_cast<std::int32_t>(s.chainFirst.size()) - 1;

  std::vector<std::int32_t> chainOf(static_cast<std::size_t>(n));
  for (std::int32_t c = 0; c < nc; ++c) {
    for (std::int32_t j = s.chainFirst[static_cast<std::size_t>(c)];
         j < s.chainFirst[static_cast<std::size_t>(c) + 1]; ++j)
      chainOf[static_cast<std::size_t>(j)] = c;
  }
  // Children of every chain: those whose last column's parent it holds.
  std::vector<std::int32_t> childHead(static_cast<std::size_t>(nc), kNone),
      childNext(static_cast<std::size_t>(nc), kNone);
  for (std::int32_t c = nc; c-- > 0;) {
    const std::int32_t up =
        parent[static_cast<std::size_t>(s.chainFirst[static_cast<std::size_t>(c) + 1]) - 1];
    if (up == kNone) continue;
    const auto p = static_cast<std::size_t>(chainOf[static_cast<std::size_t>(up)]);
    childNext[static_cast<std::size_t>(c)] = childHead[p];
    childHead[p] = c;
  }

  // Rows below a chain: the matrix's own entries under its columns and the
  // rows below each child that lie past the chain.
  // Their number is the count of the chain's last column, known already.
  s.belowPtr.assign(static_cast<std::size_t>(nc) + 1, 0);
  for (std::size_t c = 0; c < static_cast<std::size_t>(nc); ++c) {
    const std::int64_t total = s.belowPtr[c] + count[static_cast<std::size_t>(s.chainFirst[c + 1]) - 1];
    if (total > INT32_MAX) throwPlain("LDLT: the factor is too large");
    s.belowPtr[c + 1] = static_cast<std::int32_t>(total);
  }
  s.below.resize(static_cast<std::size_t>(s.belowPtr.back()));
  std::vector<std::int32_t> mark(static_cast<std::size_t>(n), kNone);
  inRuns(static_cast<std::size_t>(nc), kRunLength, [&](std::size_t cc) {
    const auto c = static_cast<std::int32_t>(cc);
    const std::int32_t f = s.chainFirst[cc], l = s.chainFirst[cc + 1] - 1;
    const auto start = static_cast<std::size_t>(s.belowPtr[cc]);
    std::size_t end = start;
    auto add = [&](std::int32_t row) {
      if (row > l && mark[static_cast<std::size_t>(row)] != c) {
        mark[static_cast<std::size_t>(row)] = c;
        s.below[end++] = row;
      }
    };
    for (std::int32_t j = f; j <= l; ++j) {
      for (auto p = lower.colPtr[static_cast<std::size_t>(j)];
           p < lower.colPtr[static_cast<std::size_t>(j) + 1]; ++p)
        add(lower.rowIdx[static_cast<std::size_t>(p)]);
    }
    for (std::int32_t k = childHead[cc]; k != kNone; k = childNext[static_cast<std::size_t>(k)]) {
      const auto kk = static_cast<std::size_t>(k);
      for (auto p = static_cast<std::size_t>(s.belowPtr[kk]);
           p < static_cast<std::size_t>(s.belowPtr[kk + 1]); ++p)
        add(s.below[p]);
    }
    std::sort(s.below.begin() + static_cast<std::ptrdiff_t>(start),
              s.below.begin() + static_cast<std::ptrdiff_t>(end));
    if (end != static_cast<std::size_t>(s.belowPtr[cc + 1])) throwPlain("LDLT: inconsistent column counts");
  });

  // A supernode's rows: its columns, then the rows below its last chain
  // (every earlier chain's rows lie among those).
  const std::int32_t ns = s.size();
  s.rowPtr.assign(static_cast<std::size_t>(ns) + 1, 0);
  s.valuePtr.assign(static_cast<std::size_t>(ns) + 1, 0);
  for (std::int32_t k = 0; k < ns; ++k) {
    const auto kk = static_cast<std::size_t>(k);
    const std::int32_t f = s.first[kk], l = s.first[kk + 1] - 1;
    const auto last = static_cast<std::size_t>(chainOf[static_cast<std::size_t>(l)]);
    for (std::int32_t j = f; j <= l; ++j) s.rows.push_back(j);
    s.rows.insert(s.rows.end(), s.below.begin() + s.belowPtr[last], s.below.begin() + s.belowPtr[last + 1]);
    if (s.rows.size() > static_cast<std::size_t>(INT32_MAX)) throwPlain("LDLT: the factor is too large");
    s.rowPtr[kk + 1] = static_cast<std::int32_t>(s.rows.size());
    s.valuePtr[kk + 1] = s.valuePtr[kk] + static_cast<std::int64_t>(s.height(k)) * (l - f + 1);
  }
  return s;
}

}  // namespace korvel::engine
