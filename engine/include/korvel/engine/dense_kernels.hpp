// Dense kernels of the supernodal LDLᵀ: blocks are column-major with a
// leading dimension, D is kept apart. Each kernel is its own out-of-line
// function on purpose: a WebAssembly engine swaps in its optimised code only at
// the next call of a function, so small kernels called thousands of times are
// optimised early in the first factorisation, unlike one long-running loop.
#pragma once

#include <cstdint>

namespace korvel::engine {

// C[0:m, 0:q] -= L[0:m, 0:k] · B[0:k, 0:q], where L has leading dimension ldl,
// B is packed by rows (B[t·q + c]) and C has leading dimension ldc. Only the
// part of C on or below its diagonal (row >= column) is guaranteed: tiles
// wholly above it are skipped.
void subtractLowerProduct(std::int32_t m, std::int32_t q, std::int32_t k, const double* L, std::int32_t ldl,
                          const double* B, double* C, std::int32_t ldc);

// B[t·q + c] = d[t] · L[c + t·ldl] for t < k, c < q: the D-scaled transpose of
// the top q rows of L, packed for subtractLowerProduct.
void packScaledTranspose(std::int32_t q, std::int32_t k, const double* L, std::int32_t ldl, const double* d,
                         double* B);

// LDLᵀ of the m × w block X (leading dimension ld) whose top w × w part is the
// diagonal block, every other supernode's and block's update already applied:
// X's strictly lower part becomes L, the pivots go to d and onto X's diagonal.
// A pivot smaller in magnitude than `floor` is replaced by +floor.
void factorBlockColumns(std::int32_t m, std::int32_t w, double* X, std::int32_t ld, double* d, double floor);

// The whole panel (nrows × ncols, leading dimension nrows): blocks of columns
// updated from the blocks before them, then factorised. `work` holds at least
// ncols · kPanelBlock values.
inline constexpr std::int32_t kPanelBlock = 32;
void factorPanel(std::int32_t nrows, std::int32_t ncols, double* P, double* d, double floor, double* work);

// target[rel[r]] += c[r] for r < len.
void scatterAdd(std::int32_t len, const double* c, const std::int32_t* rel, double* target);

}  // namespace korvel::engine
