// A small set of nodes whose removal splits a connected graph into two
// sides of similar size: the better of two breadth-first level cuts (from a
// node far out in the graph and from the deepest level of its walk), each
// improved by Fiduccia-Mattheyses moves of separator nodes into a side.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "korvel/engine/linear_algebra/sparse_graph.hpp"

namespace korvel::engine {

enum class Side : std::uint8_t { First = 0, Second = 1, Separator = 2 };

// side[v] for every node; no edge joins First and Second. Each side holds at
// least about 30 % of the nodes, unless the graph is too small or too
// tightly knit to be split, when every node is on the first side. Empty when
// the graph is not connected (or has no node).
std::vector<Side> vertexSeparator(const SparseGraph& graph);

// Arrays the separators of one dissection reuse from piece to piece, so
// that each piece costs what its walks touch rather than a fresh set of
// arrays as large as itself. Grown to the largest graph met.
struct SeparatorScratch {
  std::vector<std::int32_t> level[2];  // -1 but where visit[k] lists the nodes of the last walk
  std::vector<std::int32_t> visit[2];
  std::vector<std::int32_t> pulled;    // the refiner's counts, two per node
  std::vector<std::int32_t> lockedAt;  // the refiner's pass marks
  std::int32_t pass = 0;
  void fit(std::size_t n);
  void clean();  // every level back to -1, before a walk
};

std::vector<Side> vertexSeparator(const SparseGraph& graph, SeparatorScratch& scratch);

}  // namespace korvel::engine
