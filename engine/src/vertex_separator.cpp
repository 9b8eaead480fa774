#include "korvel/engine/vertex_separator.hpp"

#include <algorithm>
#include <cstdlib>
#include <span>

#include "korvel/engine/graph_coarsening.hpp"
#include "korvel/engine/separator_refinement.hpp"

namespace korvel::engine {
namespace {

constexpr std::int32_t kCoarsest = 100;  // nodes at which coarsening ends
constexpr double kStall = 0.9;           // coarsening also ends when a level keeps this share of the nodes
constexpr double kHeaviestShare = 3.0;   // of an even share of the coarsest graph, for one coarse node
constexpr double kSmallestSide = 0.3;    // of the total weight, for a first cut
constexpr double kLargestSide = 0.7;     // of the total weight, for moves
// Multilevel runs beside the level cuts, each with its own matchings. One
// run takes the 100k-node square from 32.4 to about 31.7 entries of L per
// row but about doubles the ordering (near 300 ms to 550), far more than the
// smaller factor saves, so the direct solve takes none.
constexpr int kCoarsenings = 0;
constexpr int kInitialTries = 4;      // roots tried on the coarsest graph
constexpr int kRefinementPasses = 4;  // at most, while a pass improves

std::size_t at(std::int32_t v) {
  return static_cast<std::size_t>(v);
}

// Appends to `visit` (emptied first) every node reached from `root`,
// breadth-first; the last one lies far from the root.
void walk(const WeightedGraph& g, std::int32_t root, std::vector<std::int32_t>& visit) {
  std::vector<std::uint8_t> reached(at(g.size()), 0);
  visit.clear();
  visit.push_back(root);
  reached[at(root)] = 1;
  for (std::size_t head = 0; head < visit.size(); ++head) {
    for (std::int32_t m : g.neighbours(visit[head])) {
      if (!reached[at(m)]) reached[at(m)] = 1, visit.push_back(m);
    }
  }
}

// Breadth-first levels from `roots`; the separator is the lightest level
// that leaves at least `smallestSide` on either side (else the middle one),
// thinned to the nodes that touch the level beyond. From a node far out the
// levels are arcs, and a level short of the middle is often the shorter cut.
// `visit` is left holding the walk and `deepest`, when given, its last level.
std::vector<Side> levelSeparator(const WeightedGraph& g, std::span<const std::int32_t> roots,
                                 std::int64_t smallestSide, std::vector<std::int32_t>& visit,
                                 std::vector<std::int32_t>* deepest = nullptr) {
  const auto n = at(g.size());
  std::vector<std::int32_t> level(n, -1);
  visit.assign(roots.begin(), roots.end());
  for (std::int32_t root : roots) level[at(root)] = 0;
  for (std::size_t head = 0; head < visit.size(); ++head) {
    const std::int32_t v = visit[head];
    for (std::int32_t m : g.neighbours(v)) {
      if (level[at(m)] < 0) level[at(m)] = level[at(v)] + 1, visit.push_back(m);
    }
  }
  const std::int32_t depth = level[at(visit.back())] + 1;
  if (deepest != nullptr) {
    deepest->clear();
    for (auto it = visit.rbegin(); it != visit.rend() && level[at(*it)] == depth - 1; ++it)
      deepest->push_back(*it);
  }
  std::vector<Side> side(n, Side::First);
  if (depth < 3) return side;
  std::vector<std::int64_t> weight(at(depth), 0);
  for (std::int32_t v : visit) weight[at(level[at(v)])] += g.nodeWeight[at(v)];
  const std::int64_t total = g.totalWeight();
  std::int64_t below = 0;
  std::int32_t middle = -1, best = -1;
  for (std::int32_t l = 0; l < depth; ++l) {
    const std::int64_t here = weight[at(l)];
    if (middle < 0 && 2 * (below + here) > total) middle = l;
    const std::int64_t above = total - below - here;
    if (l >= 1 && l <= depth - 2 && std::min(below, above) >= smallestSide &&
        (best < 0 || here < weight[at(best)])) {
      best = l;
    }
    below += here;
  }
  middle = std::clamp(best >= 0 ? best : middle, 1, depth - 2);
  for (std::int32_t v : visit) {
    const std::int32_t l = level[at(v)];
    if (l > middle) {
      side[at(v)] = Side::Second;
    } else if (l == middle) {
      const auto near = g.neighbours(v);
      if (std::any_of(near.begin(), near.end(), [&](std::int32_t m) { return level[at(m)] == middle + 1; }))
        side[at(v)] = Side::Separator;
    }
  }
  return side;
}

std::vector<Side> levelSeparator(const WeightedGraph& g, std::int32_t root, std::int64_t smallestSide,
                                 std::vector<std::int32_t>& visit,
                                 std::vector<std::int32_t>* deepest = nullptr) {
  return levelSeparator(g, std::span(&root, 1), smallestSide, visit, deepest);
}

// A separator from the level structure of a node far out: the end of a walk
// from `farNode`, itself the end of a walk from anywhere.
std::vector<Side> peripheralLevelSeparator(const WeightedGraph& g, std::int32_t farNode,
                                           std::int64_t smallestSide, std::vector<std::int32_t>& visit) {
  walk(g, farNode, visit);
  return levelSeparator(g, visit.back(), smallestSide, visit);
}

// Balanced first, then the lighter separator, then the more even sides.
struct Score {
  bool balanced;
  std::int64_t separator;
  std::int64_t imbalance;
  bool operator<(const Score& other) const {
    if (balanced != other.balanced) return balanced;
    if (separator != other.separator) return separator < other.separator;
    return imbalance < other.imbalance;
  }
};

Score scoreOf(const WeightedGraph& g, const std::vector<Side>& side, std::int64_t largestSide) {
  std::int64_t weight[3] = {0, 0, 0};
  for (std::size_t v = 0; v < side.size(); ++v) weight[static_cast<int>(side[v])] += g.nodeWeight[v];
  const bool balanced = weight[0] > 0 && weight[1] > 0 && std::max(weight[0], weight[1]) <= largestSide;
  return {balanced, weight[2], std::abs(weight[0] - weight[1])};
}

void keepBetter(const WeightedGraph& g, std::vector<Side>& best, std::vector<Side> candidate,
                std::int64_t largestSide) {
  if (best.empty() || scoreOf(g, candidate, largestSide) < scoreOf(g, best, largestSide))
    best = std::move(candidate);
}

// Level cuts from several roots on the coarsest graph, each refined, the best
// kept: the first root far out, the others spread over the numbering.
std::vector<Side> initialSeparator(const WeightedGraph& g, std::int64_t largestSide) {
  const auto smallestSide = static_cast<std::int64_t>(kSmallestSide * static_cast<double>(g.totalWeight()));
  std::vector<std::int32_t> visit;
  std::vector<Side> best;
  for (int t = 0; t < kInitialTries; ++t) {
    if (t == 0) walk(g, 0, visit);
    std::vector<Side> side =
        t == 0 ? peripheralLevelSeparator(g, visit.back(), smallestSide, visit)
               : levelSeparator(g, static_cast<std::int32_t>(std::int64_t{g.size()} * t / kInitialTries),
                                smallestSide, visit);
    refineSeparator(g, side, largestSide, kRefinementPasses);
    keepBetter(g, best, std::move(side), largestSide);
  }
  return best;
}

// The graph is coarsened by heavy-edge matching down to about a hundred
// nodes, a separator is found there and carried back level by level (a
// coarse separator node puts all its fine nodes in the separator), refined
// at each level, where moves of ever smaller nodes smooth it.
std::vector<Side> multilevelSeparator(const WeightedGraph& finest, std::int64_t largestSide,
                                      std::uint64_t seed) {
  const auto heaviest = std::max<std::int64_t>(
      1, static_cast<std::int64_t>(kHeaviestShare * static_cast<double>(finest.totalWeight()) / kCoarsest));
  std::vector<CoarseGraph> levels;
  const auto graphAt = [&](std::size_t l) -> const WeightedGraph& {
    return l == 0 ? finest : levels[l - 1].graph;
  };
  while (graphAt(levels.size()).size() > kCoarsest) {
    const WeightedGraph& fine = graphAt(levels.size());
    CoarseGraph next = coarsened(fine, heaviest, seed);
    if (static_cast<double>(next.graph.size()) > kStall * static_cast<double>(fine.size())) break;
    levels.push_back(std::move(next));
  }
  std::vector<Side> side = initialSeparator(graphAt(levels.size()), largestSide);
  for (std::size_t l = levels.size(); l > 0; --l) {
    const std::vector<std::int32_t>& coarseOf = levels[l - 1].coarseOf;
    std::vector<Side> fineSide(coarseOf.size());
    for (std::size_t v = 0; v < coarseOf.size(); ++v) fineSide[v] = side[at(coarseOf[v])];
    side = std::move(fineSide);
    levels.pop_back();
    refineSeparator(graphAt(l - 1), side, largestSide, kRefinementPasses);
  }
  return side;
}

}  // namespace

// Candidates: the level cuts from both ends of a long walk through the graph
// (the end of a walk from node 0 and the end of a walk from there), the cut
// from the whole deepest level of the first of them (its levels run parallel
// to that front, where a single root draws arcs), and `kCoarsenings`
// multilevel separators, each refined; the best is kept. Which of them wins
// varies from piece to piece, and the best of a few is much better than any
// one alone.
std::vector<Side> vertexSeparator(const SparseGraph& graph) {
  if (graph.size() == 0) return {};
  const WeightedGraph finest = unitWeights(graph);
  std::vector<std::int32_t> visit;
  walk(finest, 0, visit);
  if (visit.size() < at(finest.size())) return {};
  const std::int32_t farNode = visit.back();
  const std::int64_t total = finest.totalWeight();
  const auto largestSide = static_cast<std::int64_t>(kLargestSide * static_cast<double>(total));
  const auto smallestSide = static_cast<std::int64_t>(kSmallestSide * static_cast<double>(total));
  // The walk for the cut from the far node ends at the farther one.
  std::vector<std::int32_t> front;
  std::vector<Side> farCut = levelSeparator(finest, farNode, smallestSide, visit, &front);
  std::vector<Side> fartherCut = levelSeparator(finest, visit.back(), smallestSide, visit);
  std::vector<Side> frontCut = levelSeparator(finest, front, smallestSide, visit);
  std::vector<Side> side;
  for (int run = 0; run < kCoarsenings; ++run)
    keepBetter(finest, side, multilevelSeparator(finest, largestSide, static_cast<std::uint64_t>(run)),
               largestSide);
  for (std::vector<Side>* cut : {&fartherCut, &farCut, &frontCut}) {
    refineSeparator(finest, *cut, largestSide, kRefinementPasses);
    keepBetter(finest, side, std::move(*cut), largestSide);
  }
  thinSeparator(finest, side);
  const bool split = std::find(side.begin(), side.end(), Side::First) != side.end() &&
                     std::find(side.begin(), side.end(), Side::Second) != side.end();
  if (!split) std::fill(side.begin(), side.end(), Side::First);
  return side;
}

}  // namespace korvel::engine
