// The symbolic side of the supernodal LDLᵀ: columns of L with nested
// structure grouped into supernodes (and neighbouring small ones merged where
// a few explicit zeros buy denser work), with the rows each one holds.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace korvel::engine {

// A matrix (or a pattern of one) stored by columns.
struct SparseColumns {
  std::vector<std::int32_t> colPtr;  // n + 1
  std::vector<std::int32_t> rowIdx;
  std::vector<double> values;
};

struct Supernodes {
  // Supernode s holds the columns first[s] .. first[s + 1] - 1.
  std::vector<std::int32_t> first;
  // Its rows rows[rowPtr[s] .. rowPtr[s + 1]), ascending: its own columns,
  // then every row below them that any of its columns reaches.
  std::vector<std::int32_t> rowPtr;
  std::vector<std::int32_t> rows;
  // Its dense panel (rows × columns, column-major) starts at valuePtr[s].
  std::vector<std::int64_t> valuePtr;
  // The exact structure under the merged panels: chain c (columns
  // chainFirst[c] .. chainFirst[c + 1] - 1, each the parent of the one before
  // with the same rows below) reaches below its last column exactly the rows
  // below[belowPtr[c] .. belowPtr[c + 1]), ascending.
  std::vector<std::int32_t> chainFirst;
  std::vector<std::int32_t> belowPtr;
  std::vector<std::int32_t> below;

  std::int32_t size() const { return static_cast<std::int32_t>(first.size()) - 1; }
  std::int32_t columns(std::int32_t s) const {
    return first[static_cast<std::size_t>(s) + 1] - first[static_cast<std::size_t>(s)];
  }
  std::int32_t height(std::int32_t s) const {
    return rowPtr[static_cast<std::size_t>(s) + 1] - rowPtr[static_cast<std::size_t>(s)];
  }
};

// The supernodes of L from the elimination tree (`parent`, -1 at a root), the
// entry count of every column of L below its diagonal, and the lower triangle
// of the matrix by columns (diagonal included; only its pattern is read).
Supernodes findSupernodes(std::span<const std::int32_t> parent, std::span<const std::int64_t> count,
                          const SparseColumns& lower);

}  // namespace korvel::engine
