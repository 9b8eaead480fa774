// Improving a vertex separator of a weighted graph in place: Fiduccia-
// Mattheyses moves of separator nodes into a side, and the thinning of
// separator nodes that are not needed.
#pragma once

#include <cstdint>
#include <vector>

#include "korvel/engine/graph_coarsening.hpp"
#include "korvel/engine/vertex_separator.hpp"

namespace korvel::engine {

// A few passes while they improve. A separator node moved into a side pulls
// its neighbours of the other side into the separator; the best state seen
// in a pass is kept (smallest separator weight, then the better balance).
// No move makes a side heavier than `largestSide`. `side` must hold a valid
// separator (no edge joins First and Second) and keeps one.
void refineSeparator(const WeightedGraph& graph, std::vector<Side>& side, std::int64_t largestSide,
                     int passes);

// Separator nodes with no neighbour on one side join the other side (a node
// that touches neither joins the lighter one).
void thinSeparator(const WeightedGraph& graph, std::vector<Side>& side);

}  // namespace korvel::engine
