// Minimum-fill elimination order of a small graph, on bit rows of its
// elimination graph: the dissection's leaves are ordered with it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "korvel/engine/linear_algebra/sparse_graph.hpp"

namespace korvel::engine {

inline constexpr std::size_t kMinimumFillLimit = 4096;  // nodes

// order[k] = the node eliminated k-th among nodes 0..eliminable-1: each time
// the node whose elimination adds the fewest new joins among its neighbours,
// then the one of least degree, then the lower node. The nodes from
// `eliminable` on are the piece's border, eliminated later by others: they
// count in every neighbourhood but are never chosen, so that nodes away from
// the border go first. The graph has at most kMinimumFillLimit nodes.
std::vector<std::int32_t> minimumFillOrder(const SparseGraph& graph, std::size_t eliminable);

}  // namespace korvel::engine
