// Breadth-first Cuthill-McKee numbering (not reversed, start candidates in
// index order, no search for a peripheral start node).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "korvel/engine/linear_algebra/sparse_graph.hpp"

namespace korvel::engine {

// rank[node] = position of the node in the visit order. Pairs name the graph's
// edges as (i, j): j goes to the adjacency list of i. Fails with a plain error
// for an index outside 0..n-1.
std::vector<std::int32_t> cuthillMcKeeOrder(std::span<const IndexPair> entries, std::int32_t n);

}  // namespace korvel::engine
