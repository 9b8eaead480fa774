// The adjacency structure every ordering works on: compressed neighbour
// lists, sorted, without repeats and without self-loops, and the
// breadth-first walk they share.
#pragma once

#include <cstdint>
#include <span>
#include <utility>
#include <vector>

namespace korvel::engine {

using IndexPair = std::pair<std::int32_t, std::int32_t>;

struct SparseGraph {
  std::vector<std::int32_t> start;      // n + 1: node v's neighbours are adjacency[start[v], start[v + 1])
  std::vector<std::int32_t> adjacency;  // ascending within each node

  std::int32_t size() const { return static_cast<std::int32_t>(start.size()) - 1; }
  std::span<const std::int32_t> neighbours(std::int32_t v) const {
    const auto at = static_cast<std::size_t>(v);
    return {adjacency.data() + start[at], static_cast<std::size_t>(start[at + 1] - start[at])};
  }
};

enum class PairDirection {
  AsGiven,   // (i, j) makes j a neighbour of i only
  BothWays,  // (i, j) makes i and j neighbours of each other
};

// Fails with the plain error "Ordering: index out of range" for an index
// outside 0..n-1.
SparseGraph graphFromPairs(std::span<const IndexPair> pairs, std::int32_t n, PairDirection direction);

// The neighbour lists of compressed rows (rowPtr n + 1, colIdx per entry),
// diagonal entries dropped. Assumes a valid row structure.
SparseGraph graphFromRows(std::span<const std::int32_t> rowPtr, std::span<const std::int32_t> colIdx);

// The same graph with node order[k] renamed k (order a permutation).
SparseGraph renumbered(const SparseGraph& graph, std::span<const std::int32_t> order);

// The graph the nodes span among themselves, node nodes[k] renamed k (the
// lists ascend when the nodes do).
// `localOf` is scratch of graph.size() entries, all -1, and left so.
SparseGraph inducedSubgraph(const SparseGraph& graph, std::span<const std::int32_t> nodes,
                            std::vector<std::int32_t>& localOf);

// Appends to `visit` the nodes reached from `root` in breadth-first order
// (neighbours in list order), marking each with mark[v] = 1; nodes already
// marked are neither visited nor crossed. Returns the index in `visit` where
// the last level begins.
std::size_t breadthFirst(const SparseGraph& graph, std::int32_t root, std::vector<std::uint8_t>& mark,
                         std::vector<std::int32_t>& visit);

// Every node once, component by component in order of their lowest node,
// each walked breadth-first from a node far out in it (reverse Cuthill-McKee
// when `reversed`): neighbours then lie close in the numbering.
std::vector<std::int32_t> localityOrder(const SparseGraph& graph, bool reversed);

}  // namespace korvel::engine
