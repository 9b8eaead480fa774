// Dense kernels of the supernodal LDLᵀ: blocks are column-major with a
// leading dimension, D is kept apart. The kernels are out-of-line functions
// called many times each, so that a WebAssembly engine (which swaps in its
// optimised code only at the next call of a function) optimises them early
// in the first factorisation. The WebAssembly optimiser still folds a
// function with a single caller into that caller, so the loops that call
// them run in runs of their own calls too (see in_runs.hpp).
#pragma once

#include <cstddef>
#include <cstdint>

namespace korvel::engine {

// Products are computed in tiles of kTile × kTile, the right-hand factor
// packed so that the innermost loop reads it in order.
inline constexpr std::int32_t kTile = 4;

// Values a packed copy of `rows` rows and k columns takes (rows rounded up
// to a whole tile).
inline std::size_t packedSize(std::int32_t rows, std::int32_t k) {
  return static_cast<std::size_t>((rows + kTile - 1) / kTile) * kTile * static_cast<std::size_t>(k);
}

// Rows [0, q) of L (k columns, leading dimension ldl) scaled by D, a tile of
// rows at a time: B[(c / 4)·4k + 4t + c % 4] = d[t]·L[c + t·ldl], the last
// tile padded with zeros.
void packScaledRows(std::int32_t q, std::int32_t k, const double* L, std::int32_t ldl, const double* d,
                    double* B);

// C[0:m, 0:q] -= L[0:m, 0:k]·Bᵀ (or C = -L·Bᵀ when `overwrite`), L with
// leading dimension ldl, B packed as above, C with leading dimension ldc.
// Only the part of C on or below its diagonal (row >= column) is
// guaranteed: tiles wholly above it are skipped.
void subtractLowerProduct(std::int32_t m, std::int32_t q, std::int32_t k, const double* L, std::int32_t ldl,
                          const double* B, double* C, std::int32_t ldc, bool overwrite);

// The whole panel (nrows × ncols, leading dimension nrows): blocks of columns
// updated from the blocks before them, then factorised. `work` holds at least
// panelWorkSize(ncols) values.
inline constexpr std::int32_t kPanelBlock = 16;
inline std::size_t panelWorkSize(std::int32_t ncols) {
  return packedSize(kPanelBlock, ncols);
}
void factorPanel(std::int32_t nrows, std::int32_t ncols, double* P, double* d, double floor, double* work);

// target[rel[r]] += c[r] for r < len.
void scatterAdd(std::int32_t len, const double* c, const std::int32_t* rel, double* target);

}  // namespace korvel::engine
