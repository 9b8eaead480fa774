#include "korvel/engine/supernodal_factor.hpp"

#include <algorithm>
#include <cstddef>

#include "korvel/engine/dense_kernels.hpp"

namespace korvel::engine {
namespace {

constexpr std::int32_t kNone = -1;

std::size_t at(std::int32_t row, std::int32_t col, std::int32_t ld) {
  return static_cast<std::size_t>(row) + static_cast<std::size_t>(col) * static_cast<std::size_t>(ld);
}

// The out-of-line helpers below run once per column or per update, so a
// WebAssembly engine optimises them early in the first factorisation.

[[gnu::noinline]] void setPositions(std::int32_t len, const std::int32_t* rows, std::int32_t* position) {
  for (std::int32_t r = 0; r < len; ++r) position[rows[r]] = r;
}

[[gnu::noinline]] void gatherPositions(std::int32_t len, const std::int32_t* rows,
                                       const std::int32_t* position, std::int32_t* rel) {
  for (std::int32_t r = 0; r < len; ++r) rel[r] = position[rows[r]];
}

[[gnu::noinline]] void addColumn(std::int32_t begin, std::int32_t end, const std::int32_t* rowIdx,
                                 const double* values, const std::int32_t* position, double* column) {
  for (std::int32_t p = begin; p < end; ++p) column[position[rowIdx[p]]] += values[p];
}

// One column of L from its panel column: `rows` the exact rows ascending,
// `panelRows` the panel's rows from the same point on.
[[gnu::noinline]] void gatherColumn(std::int32_t len, const std::int32_t* rows, const std::int32_t* panelRows,
                                    const double* panelColumn, std::int32_t* rowIdx, double* values) {
  std::int32_t q = 0;
  for (std::int32_t p = 0; p < len; ++p) {
    while (panelRows[q] != rows[p]) ++q;
    rowIdx[p] = rows[p];
    values[p] = panelColumn[q];
  }
}

// Forward step of one supernode: its w unknowns (y[0 .. w), contiguous)
// from the unit lower triangle, then their share gathered in `below` for the
// rows under the block and taken off those rows.
[[gnu::noinline]] void forwardBlock(std::int32_t h, std::int32_t w, const double* P, const std::int32_t* rows,
                                    double* top, double* y, double* below) {
  const std::int32_t m = h - w;
  for (std::int32_t r = 0; r < m; ++r) below[r] = 0;
  for (std::int32_t c = 0; c < w; ++c) {
    const double yc = top[c];
    const double* column = P + at(0, c, h);
    for (std::int32_t r = c + 1; r < w; ++r) top[r] -= column[r] * yc;
    for (std::int32_t r = 0; r < m; ++r) below[r] += column[w + r] * yc;
  }
  for (std::int32_t r = 0; r < m; ++r) y[rows[w + r]] -= below[r];
}

// Backward step: the rows under the block gathered once, then the block's
// unknowns from the transposed unit triangle.
[[gnu::noinline]] void backwardBlock(std::int32_t h, std::int32_t w, const double* P,
                                     const std::int32_t* rows, double* top, const double* y, double* below) {
  const std::int32_t m = h - w;
  for (std::int32_t r = 0; r < m; ++r) below[r] = y[rows[w + r]];
  for (std::int32_t c = w; c-- > 0;) {
    const double* column = P + at(0, c, h);
    double yc = top[c];
    for (std::int32_t r = c + 1; r < w; ++r) yc -= column[r] * top[r];
    for (std::int32_t r = 0; r < m; ++r) yc -= column[w + r] * below[r];
    top[c] = yc;
  }
}

}  // namespace

void solveSupernodes(const Supernodes& s, const double* panels, std::span<const double> pivots,
                     std::span<double> y) {
  const std::int32_t ns = s.size();
  std::int32_t maxBelow = 0;
  for (std::int32_t k = 0; k < ns; ++k) maxBelow = std::max(maxBelow, s.height(k) - s.columns(k));
  std::vector<double> below(static_cast<std::size_t>(maxBelow));
  for (std::int32_t k = 0; k < ns; ++k) {
    const auto kk = static_cast<std::size_t>(k);
    forwardBlock(s.height(k), s.columns(k), panels + s.valuePtr[kk], s.rows.data() + s.rowPtr[kk],
                 y.data() + s.first[kk], y.data(), below.data());
  }
  for (std::size_t j = 0; j < y.size(); ++j) y[j] /= pivots[j];
  for (std::int32_t k = ns; k-- > 0;) {
    const auto kk = static_cast<std::size_t>(k);
    backwardBlock(s.height(k), s.columns(k), panels + s.valuePtr[kk], s.rows.data() + s.rowPtr[kk],
                  y.data() + s.first[kk], y.data(), below.data());
  }
}

void columnsFromSupernodes(const Supernodes& s, const double* panels, std::span<const std::int32_t> colPtr,
                           std::vector<std::int32_t>& rowIdx, std::vector<double>& values) {
  rowIdx.resize(static_cast<std::size_t>(colPtr.back()));
  values.resize(rowIdx.size());
  std::vector<std::int32_t> rows;
  std::size_t chain = 0;
  for (std::int32_t k = 0; k < s.size(); ++k) {
    const auto kk = static_cast<std::size_t>(k);
    const std::int32_t f = s.first[kk], h = s.height(k);
    const std::int32_t* panelRows = s.rows.data() + s.rowPtr[kk];
    for (; chain + 1 < s.chainFirst.size() && s.chainFirst[chain] < s.first[kk + 1]; ++chain) {
      const std::int32_t last = s.chainFirst[chain + 1] - 1;
      // Every column of a chain reaches the chain's later columns and then
      // the chain's rows below.
      rows.clear();
      for (std::int32_t r = s.chainFirst[chain]; r <= last; ++r) rows.push_back(r);
      rows.insert(rows.end(), s.below.begin() + s.belowPtr[chain], s.below.begin() + s.belowPtr[chain + 1]);
      for (std::int32_t j = s.chainFirst[chain]; j <= last; ++j) {
        const std::int32_t offset = j - f, skip = j - s.chainFirst[chain] + 1;
        const auto begin = static_cast<std::size_t>(colPtr[static_cast<std::size_t>(j)]);
        gatherColumn(static_cast<std::int32_t>(rows.size()) - skip, rows.data() + skip,
                     panelRows + offset + 1, panels + s.valuePtr[kk] + at(offset + 1, offset, h),
                     rowIdx.data() + begin, values.data() + begin);
      }
    }
  }
}

std::unique_ptr<double[]> factorSupernodes(const Supernodes& s, const SparseColumns& lower,
                                           std::span<double> pivots, double floor) {
  const std::int32_t ns = s.size();
  const auto n = static_cast<std::size_t>(s.first.back());
  // Left uninitialised: each panel is cleared just before it is assembled,
  // while it is about to be used anyway.
  std::unique_ptr<double[]> panels(new double[static_cast<std::size_t>(s.valuePtr.back())]);

  std::vector<std::int32_t> superOf(n);
  std::int32_t maxCols = 0, maxBelow = 0;
  for (std::int32_t k = 0; k < ns; ++k) {
    const auto kk = static_cast<std::size_t>(k);
    for (std::int32_t j = s.first[kk]; j < s.first[kk + 1]; ++j) superOf[static_cast<std::size_t>(j)] = k;
    maxCols = std::max(maxCols, s.columns(k));
    maxBelow = std::max(maxBelow, s.height(k) - s.columns(k));
  }
  std::vector<double> product(static_cast<std::size_t>(maxBelow) * static_cast<std::size_t>(maxCols));
  std::vector<double> packed(std::max(packedSize(maxCols, maxCols), panelWorkSize(maxCols)));
  std::vector<std::int32_t> position(n), rel(static_cast<std::size_t>(maxBelow));

  // Supernodes waiting to update a later one, linked by the first row they
  // have not yet passed on (next[k] chains the list, cursor[k] is that row's
  // position in k's rows).
  std::vector<std::int32_t> head(static_cast<std::size_t>(ns), kNone),
      next(static_cast<std::size_t>(ns), kNone), cursor(static_cast<std::size_t>(ns), 0);
  auto link = [&](std::int32_t k, std::int32_t at) {
    const auto kk = static_cast<std::size_t>(k);
    cursor[kk] = at;
    if (at >= s.height(k)) return;
    const auto target = static_cast<std::size_t>(
        superOf[static_cast<std::size_t>(s.rows[static_cast<std::size_t>(s.rowPtr[kk] + at)])]);
    next[kk] = head[target];
    head[target] = k;
  };

  for (std::int32_t j = 0; j < ns; ++j) {
    const auto jj = static_cast<std::size_t>(j);
    const std::int32_t f = s.first[jj], l = s.first[jj + 1] - 1, h = s.height(j), w = s.columns(j);
    const std::int32_t* rowsJ = s.rows.data() + s.rowPtr[jj];
    double* P = panels.get() + s.valuePtr[jj];
    std::fill_n(P, static_cast<std::ptrdiff_t>(h) * w, 0.0);
    setPositions(h, rowsJ, position.data());
    for (std::int32_t c = f; c <= l; ++c) {
      addColumn(lower.colPtr[static_cast<std::size_t>(c)], lower.colPtr[static_cast<std::size_t>(c) + 1],
                lower.rowIdx.data(), lower.values.data(), position.data(), P + at(0, c - f, h));
    }
    for (std::int32_t k = head[jj]; k != kNone;) {
      const auto kk = static_cast<std::size_t>(k);
      const std::int32_t following = next[kk];
      const std::int32_t hk = s.height(k), wk = s.columns(k), p1 = cursor[kk];
      const std::int32_t* rowsK = s.rows.data() + s.rowPtr[kk];
      std::int32_t p2 = p1;
      while (p2 < hk && rowsK[p2] <= l) ++p2;
      const std::int32_t m = hk - p1, q = p2 - p1;
      const double* PK = panels.get() + s.valuePtr[kk] + p1;
      packScaledRows(q, wk, PK, hk, pivots.data() + s.first[kk], packed.data());
      subtractLowerProduct(m, q, wk, PK, hk, packed.data(), product.data(), m, true);
      gatherPositions(m, rowsK + p1, position.data(), rel.data());
      for (std::int32_t c = 0; c < q; ++c) {
        scatterAdd(m - c, product.data() + at(c, c, m), rel.data() + c, P + at(0, rowsK[p1 + c] - f, h));
      }
      link(k, p2);
      k = following;
    }
    factorPanel(h, w, P, pivots.data() + f, floor, packed.data());
    link(j, w);
  }
  return panels;
}

}  // namespace korvel::engine
