// The graphs a multilevel partitioner works on: nodes and edges carry
// weights, and a coarse graph is made by contracting a matching, so that a
// cut found on a few hundred coarse nodes can be carried back to the mesh.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "korvel/engine/sparse_graph.hpp"

namespace korvel::engine {

struct WeightedGraph {
  std::vector<std::int32_t> start;       // n + 1: node v's neighbours are adjacency[start[v], start[v + 1])
  std::vector<std::int32_t> adjacency;   // no self-loops, no repeats, in no particular order
  std::vector<std::int32_t> edgeWeight;  // per adjacency entry, the same both ways
  std::vector<std::int32_t> nodeWeight;  // per node

  std::int32_t size() const { return static_cast<std::int32_t>(start.size()) - 1; }
  std::span<const std::int32_t> neighbours(std::int32_t v) const {
    const auto at = static_cast<std::size_t>(v);
    return {adjacency.data() + start[at], static_cast<std::size_t>(start[at + 1] - start[at])};
  }
  std::int64_t totalWeight() const;
};

// The graph with every node and edge of weight 1.
WeightedGraph unitWeights(const SparseGraph& graph);

struct CoarseGraph {
  WeightedGraph graph;
  std::vector<std::int32_t> coarseOf;  // per fine node, the coarse node it was merged into
};

// Heavy-edge matching: nodes visited in a pseudo-random order fixed by
// `seed` (different seeds, different matchings), each unmatched node merged
// with the unmatched neighbour it shares the heaviest edge with, unless
// their weights together would pass `heaviestNode`. Node
// weights and parallel edge weights add up. Coarse nodes are numbered in the
// order of their lowest fine node, so that the locality of the numbering
// carries over. The same input gives the same result on every run.
CoarseGraph coarsened(const WeightedGraph& fine, std::int64_t heaviestNode, std::uint64_t seed);

}  // namespace korvel::engine
