// A small set of nodes whose removal splits a connected graph into two
// sides of similar size: multilevel (found on a coarsened graph, carried back
// and improved by Fiduccia-Mattheyses moves of separator nodes into a side at
// every level), the best of a few independent tries.
#pragma once

#include <cstdint>
#include <vector>

#include "korvel/engine/sparse_graph.hpp"

namespace korvel::engine {

enum class Side : std::uint8_t { First = 0, Second = 1, Separator = 2 };

// side[v] for every node; no edge joins First and Second. Neither side holds
// more than about 70 % of the nodes, unless the graph is too small or too
// tightly knit to be split, when every node is on the first side. Empty when
// the graph is not connected (or has no node). The same graph gives the same
// sides on every run.
std::vector<Side> vertexSeparator(const SparseGraph& graph);

}  // namespace korvel::engine
