#include "korvel/engine/linear_algebra/dense_kernels.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

namespace korvel::engine {
namespace {

std::size_t at(std::int32_t row, std::int32_t col, std::int32_t ld) {
  return static_cast<std::size_t>(row) + static_cast<std::size_t>(col) * static_cast<std::size_t>(ld);
}

// A tile of C, all four rows and its first nr columns, as four lanes a
// column: every row loaded serves four columns. The copy for processors
// with 256-bit registers holds a column in one of them, the page's engine
// in two 128-bit ones; each sum is built in the same order every way, so
// the results are the same to the bit.
using Lanes = double __attribute__((vector_size(kTile * sizeof(double))));

// A function with copies is reached through the resolver that picks one, so
// it is never inlined anyway; clang refuses noinline beside target_clones.
#if defined(__x86_64__) && defined(__ELF__)
#define KORVEL_TILE_COPIES [[gnu::target_clones("avx2", "default")]]
#else
#define KORVEL_TILE_COPIES [[gnu::noinline]]
#endif

KORVEL_TILE_COPIES void subtractTile(std::int32_t k, const double* L, std::int32_t ldl, const double* b,
                                     double* C, std::int32_t ldc, std::int32_t nr, bool overwrite) {
  Lanes c0 = {}, c1 = {}, c2 = {}, c3 = {};
  for (std::int32_t t = 0; t < k; ++t) {
    Lanes l;
    std::memcpy(&l, L + at(0, t, ldl), sizeof l);
    const double* bt = b + static_cast<std::size_t>(kTile) * static_cast<std::size_t>(t);
    c0 += l * bt[0], c1 += l * bt[1], c2 += l * bt[2], c3 += l * bt[3];
  }
  const Lanes sums[kTile] = {c0, c1, c2, c3};
  for (std::int32_t j = 0; j < nr; ++j) {
    double* column = C + at(0, j, ldc);
    for (std::int32_t i = 0; i < kTile; ++i) column[i] = overwrite ? -sums[j][i] : column[i] - sums[j][i];
  }
}

// A tile cut short by the last rows of C: mr < 4 rows and nr columns of it.
[[gnu::noinline]] void subtractEdgeTile(std::int32_t mr, std::int32_t nr, std::int32_t k, const double* L,
                                        std::int32_t ldl, const double* b, double* C, std::int32_t ldc,
                                        bool overwrite) {
  double acc[kTile][kTile] = {};
  for (std::int32_t t = 0; t < k; ++t) {
    const double* l = L + at(0, t, ldl);
    for (std::int32_t j = 0; j < kTile; ++j) {
      for (std::int32_t i = 0; i < mr; ++i) acc[j][i] += l[i] * b[kTile * t + j];
    }
  }
  if (overwrite) {
    for (std::int32_t j = 0; j < nr; ++j) {
      for (std::int32_t i = 0; i < mr; ++i) C[at(i, j, ldc)] = -acc[j][i];
    }
  } else {
    for (std::int32_t j = 0; j < nr; ++j) {
      for (std::int32_t i = 0; i < mr; ++i) C[at(i, j, ldc)] -= acc[j][i];
    }
  }
}

// One tile of rows packed, each scaled by d[t] (rows beyond `rows` as
// zeros).
[[gnu::noinline]] void packTile(std::int32_t rows, std::int32_t k, const double* L, std::int32_t ldl,
                                const double* d, double* out) {
  for (std::int32_t t = 0; t < k; ++t) {
    const double* l = L + at(0, t, ldl);
    const double dt = d[t];
    double* o = out + static_cast<std::size_t>(kTile) * static_cast<std::size_t>(t);
    if (rows == kTile) {
      o[0] = dt * l[0], o[1] = dt * l[1], o[2] = dt * l[2], o[3] = dt * l[3];
    } else {
      for (std::int32_t i = 0; i < kTile; ++i) o[i] = i < rows ? dt * l[i] : 0.0;
    }
  }
}

// y[0:len] -= x[0:len] · s
[[gnu::noinline]] void subtractScaled(std::int32_t len, const double* x, double s, double* y) {
  for (std::int32_t r = 0; r < len; ++r) y[r] -= x[r] * s;
}

[[gnu::noinline]] void scale(std::int32_t len, double s, double* y) {
  for (std::int32_t r = 0; r < len; ++r) y[r] *= s;
}

// LDLᵀ of the m × w block X (leading dimension ld) whose top w × w part is the
// diagonal block, every other supernode's and block's update already applied:
// X's strictly lower part becomes L, the pivots go to d and onto X's diagonal.
// A pivot smaller in magnitude than `floor` is replaced by +floor.
[[gnu::noinline]] void factorBlockColumns(std::int32_t m, std::int32_t w, double* X, std::int32_t ld,
                                          double* d, double floor) {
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

}  // namespace

void packScaledRows(std::int32_t q, std::int32_t k, const double* L, std::int32_t ldl, const double* d,
                    double* B) {
  const std::size_t stride = static_cast<std::size_t>(kTile) * static_cast<std::size_t>(k);
  for (std::int32_t c0 = 0; c0 < q; c0 += kTile) {
    packTile(std::min(kTile, q - c0), k, L + c0, ldl, d, B + static_cast<std::size_t>(c0 / kTile) * stride);
  }
}

void subtractLowerProduct(std::int32_t m, std::int32_t q, std::int32_t k, const double* L, std::int32_t ldl,
                          const double* B, double* C, std::int32_t ldc, bool overwrite) {
  if (k <= 0) return;
  const std::size_t stride = static_cast<std::size_t>(kTile) * static_cast<std::size_t>(k);
  // A tile row of L at a time, across every column tile it reaches, so that
  // its k columns are read from memory once and then from the cache. Tiles
  // wholly above the diagonal are not needed.
  for (std::int32_t r0 = 0; r0 < m; r0 += kTile) {
    const std::int32_t mr = std::min(kTile, m - r0);
    for (std::int32_t c0 = 0; c0 < q && c0 <= r0; c0 += kTile) {
      const std::int32_t nr = std::min(kTile, q - c0);
      const double* b = B + static_cast<std::size_t>(c0 / kTile) * stride;
      if (mr == kTile) {
        subtractTile(k, L + r0, ldl, b, C + at(r0, c0, ldc), ldc, nr, overwrite);
      } else {
        subtractEdgeTile(mr, nr, k, L + r0, ldl, b, C + at(r0, c0, ldc), ldc, overwrite);
      }
    }
  }
}

void factorPanel(std::int32_t nrows, std::int32_t ncols, double* P, double* d, double floor, double* work) {
  for (std::int32_t b0 = 0; b0 < ncols; b0 += kPanelBlock) {
    const std::int32_t w = std::min(kPanelBlock, ncols - b0);
    if (b0 > 0) {
      packScaledRows(w, b0, P + b0, nrows, d, work);
      subtractLowerProduct(nrows - b0, w, b0, P + b0, nrows, work, P + at(b0, b0, nrows), nrows, false);
    }
    factorBlockColumns(nrows - b0, w, P + at(b0, b0, nrows), nrows, d + b0, floor);
  }
}

void scatterAdd(std::int32_t len, const double* c, const std::int32_t* rel, double* target) {
  for (std::int32_t r = 0; r < len; ++r) target[rel[r]] += c[r];
}

}  // namespace korvel::engine
