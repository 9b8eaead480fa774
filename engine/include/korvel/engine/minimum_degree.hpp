// Exact minimum-degree elimination order of a small graph, on bit rows of
// its elimination graph: the dissection's leaves are ordered with it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "korvel/engine/sparse_graph.hpp"

namespace korvel::engine {

inline constexpr std::size_t kMinimumDegreeLimit = 4096;  // nodes

// order[k] = the node eliminated k-th among nodes 0..eliminable-1; ties go
// to the lower node. The nodes from `eliminable` on are the piece's border,
// eliminated later by others: they count in every degree but are never
// chosen, so that nodes away from the border go first. The graph has at most
// kMinimumDegreeLimit nodes.
std::vector<std::int32_t> minimumDegreeOrder(const SparseGraph& graph, std::size_t eliminable);

}  // namespace korvel::engine
