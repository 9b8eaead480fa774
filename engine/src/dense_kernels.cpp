#include "korvel/engine/dense_kernels.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace korvel::engine {
namespace {

constexpr std::int32_t kTile = 4;

std::size_t at(std::int32_t row, std::int32_t col, std::int32_t ld) {
  return static_cast<std::size_t>(row) + static_cast<std::size_t>(col) * static_cast<std::size_t>(ld);
}

// One full 4 × 4 tile of C: sixteen sums kept in registers over the whole k
// loop, so every value of L and B loaded serves four multiply-adds.
[[gnu::noinline]] void subtractTile(std::int32_t k, const double* L, std::int32_t ldl, const double* B,
                                    std::int32_t ldb, double* C, std::int32_t ldc) {
  double acc[kTile][kTile] = {};
  for (std::int32_t t = 0; t < k; ++t) {
    const double* l = L + at(0, t, ldl);
    const double* b = B + static_cast<std::size_t>(t) * static_cast<std::size_t>(ldb);
    for (std::int32_t j = 0; j < kTile; ++j) {
      for (std::int32_t i = 0; i < kTile; ++i) acc[j][i] += l[i] * b[j];
    }
  }
  for (std::int32_t j = 0; j < kTile; ++j) {
    for (std::int32_t i = 0; i < kTile; ++i) C[at(i, j, ldc)] -= acc[j][i];
  }
}

// A tile cut short by the edge of C (mr or nr below 4).
[[gnu::noinline]] void subtractEdgeTile(std::int32_t mr, std::int32_t nr, std::int32_t k, const double* L,
                                        std::int32_t ldl, const double* B, std::int32_t ldb, double* C,
                                        std::int32_t ldc) {
  double acc[kTile][kTile] = {};
  for (std::int32_t t = 0; t < k; ++t) {
    const double* l = L + at(0, t, ldl);
    const double* b = B + static_cast<std::size_t>(t) * static_cast<std::size_t>(ldb);
    for (std::int32_t j = 0; j < nr; ++j) {
      for (std::int32_t i = 0; i < mr; ++i) acc[j][i] += l[i] * b[j];
    }
  }
  for (std::int32_t j = 0; j < nr; ++j) {
    for (std::int32_t i = 0; i < mr; ++i) C[at(i, j, ldc)] -= acc[j][i];
  }
}

// y[0:len] -= x[0:len] · s
[[gnu::noinline]] void subtractScaled(std::int32_t len, const double* x, double s, double* y) {
  for (std::int32_t r = 0; r < len; ++r) y[r] -= x[r] * s;
}

[[gnu::noinline]] void scale(std::int32_t len, double s, double* y) {
  for (std::int32_t r = 0; r < len; ++r) y[r] *= s;
}

}  // namespace

void subtractLowerProduct(std::int32_t m, std::int32_t q, std::int32_t k, const double* L, std::int32_t ldl,
                          const double* B, double* C, std::int32_t ldc) {
  if (k <= 0) return;
  for (std::int32_t c0 = 0; c0 < q; c0 += kTile) {
    const std::int32_t nr = std::min(kTile, q - c0);
    // Tiles wholly above the diagonal are not needed: the first row block
    // that reaches it starts at row c0.
    for (std::int32_t r0 = c0; r0 < m; r0 += kTile) {
      const std::int32_t mr = std::min(kTile, m - r0);
      if (mr == kTile && nr == kTile) {
        subtractTile(k, L + r0, ldl, B + c0, q, C + at(r0, c0, ldc), ldc);
      } else {
        subtractEdgeTile(mr, nr, k, L + r0, ldl, B + c0, q, C + at(r0, c0, ldc), ldc);
      }
    }
  }
}

void packScaledTranspose(std::int32_t q, std::int32_t k, const double* L, std::int32_t ldl, const double* d,
                         double* B) {
  for (std::int32_t t = 0; t < k; ++t) {
    const double* l = L + at(0, t, ldl);
    double* b = B + static_cast<std::size_t>(t) * static_cast<std::size_t>(q);
    const double dt = d[t];
    for (std::int32_t c = 0; c < q; ++c) b[c] = dt * l[c];
  }
}

void factorBlockColumns(std::int32_t m, std::int32_t w, double* X, std::int32_t ld, double* d, double floor) {
  for (std::int32_t j = 0; j < w; ++j) {
    double* xj = X + at(0, j, ld);
    for (std::int32_t t = 0; t < j; ++t) {
      const double* xt = X + at(0, t, ld);
      subtractScaled(m - j, xt + j, d[t] * xt[j], xj + j);
    }
    double pivot = xj[j];
    if (std::fabs(pivot) < floor) pivot = floor;
    d[j] = pivot;
    xj[j] = pivot;
    scale(m - j - 1, 1.0 / pivot, xj + j + 1);
  }
}

void factorPanel(std::int32_t nrows, std::int32_t ncols, double* P, double* d, double floor, double* work) {
  for (std::int32_t b0 = 0; b0 < ncols; b0 += kPanelBlock) {
    const std::int32_t w = std::min(kPanelBlock, ncols - b0);
    if (b0 > 0) {
      packScaledTranspose(w, b0, P + b0, nrows, d, work);
      subtractLowerProduct(nrows - b0, w, b0, P + b0, nrows, work, P + at(b0, b0, nrows), nrows);
    }
    factorBlockColumns(nrows - b0, w, P + at(b0, b0, nrows), nrows, d + b0, floor);
  }
}

void scatterAdd(std::int32_t len, const double* c, const std::int32_t* rel, double* target) {
  for (std::int32_t r = 0; r < len; ++r) target[rel[r]] += c[r];
}

}  // namespace korvel::engine
