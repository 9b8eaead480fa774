#include "korvel/engine/graph_coarsening.hpp"

#include <limits>
#include <numeric>
#include <span>

namespace korvel::engine {
namespace {

std::size_t at(std::int32_t v) {
  return static_cast<std::size_t>(v);
}

// A visit order that does not follow the numbering (a numbering-ordered visit
// matches along lines and coarsens a mesh into strips), the same every run:
// Fisher-Yates with a fixed xorshift stream, not the library's shuffle,
// whose sequence differs between standard libraries.
std::vector<std::int32_t> scrambled(std::size_t n, std::uint64_t seed) {
  std::vector<std::int32_t> order(n);
  std::iota(order.begin(), order.end(), 0);
  std::uint64_t state = 0x9E3779B97F4A7C15ULL * (seed + 1);
  for (std::size_t k = n; k > 1; --k) {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    // Multiply-shift instead of a division: a pick in [0, k) from the high bits.
    std::swap(order[k - 1], order[((state >> 32) * k) >> 32]);
  }
  return order;
}

}  // namespace

std::int64_t WeightedGraph::totalWeight() const {
  return std::accumulate(nodeWeight.begin(), nodeWeight.end(), std::int64_t{0});
}

WeightedGraph unitWeights(const SparseGraph& graph) {
  WeightedGraph g;
  g.start = graph.start;
  g.adjacency = graph.adjacency;
  g.edgeWeight.assign(graph.adjacency.size(), 1);
  g.nodeWeight.assign(at(graph.size()), 1);
  return g;
}

CoarseGraph coarsened(const WeightedGraph& fine, std::int64_t heaviestNode, std::uint64_t seed) {
  const auto n = at(fine.size());
  std::vector<std::int32_t> mate(n, -1);
  for (std::int32_t v : scrambled(n, seed)) {
    if (mate[at(v)] >= 0) continue;
    // The heaviest edge, among equal edges the lighter partner (so that coarse
    // weights stay even), in one key.
    std::int32_t best = v;
    std::int64_t bestKey = std::numeric_limits<std::int64_t>::min();
    const std::int64_t room = heaviestNode - fine.nodeWeight[at(v)];
    for (auto k = at(fine.start[at(v)]); k < at(fine.start[at(v) + 1]); ++k) {
      const std::int32_t u = fine.adjacency[k];
      const std::int64_t weight = fine.nodeWeight[at(u)];
      if (mate[at(u)] >= 0 || weight > room) continue;
      const std::int64_t key = (std::int64_t{fine.edgeWeight[k]} << 32) - weight;
      if (key > bestKey) best = u, bestKey = key;
    }
    mate[at(v)] = best;
    mate[at(best)] = v;
  }

  CoarseGraph result;
  result.coarseOf.assign(n, -1);
  std::vector<std::int32_t> firstMember;
  firstMember.reserve(n / 2 + 1);
  for (std::size_t v = 0; v < n; ++v) {
    if (result.coarseOf[v] >= 0) continue;
    const auto c = static_cast<std::int32_t>(firstMember.size());
    result.coarseOf[v] = c;
    result.coarseOf[at(mate[v])] = c;
    firstMember.push_back(static_cast<std::int32_t>(v));
  }

  WeightedGraph& g = result.graph;
  const std::size_t coarseSize = firstMember.size();
  g.start.assign(coarseSize + 1, 0);
  g.nodeWeight.assign(coarseSize, 0);
  // Rows are written in place and the arrays cut to length at the end: the
  // coarse graph never has more entries than the fine one.
  g.adjacency.resize(fine.adjacency.size());
  g.edgeWeight.resize(fine.adjacency.size());
  std::int32_t used = 0;
  // slot[c]: where coarse neighbour c sits in the row being built (a position
  // before the row's start is left from an earlier row).
  std::vector<std::int32_t> slot(coarseSize, -1);
  for (std::size_t c = 0; c < coarseSize; ++c) {
    const std::int32_t rowStart = used;
    const std::int32_t a = firstMember[c];
    const std::int32_t b = mate[at(a)];
    const std::int32_t members[2] = {a, b};
    for (std::int32_t member : std::span(members, a == b ? 1 : 2)) {
      g.nodeWeight[c] += fine.nodeWeight[at(member)];
      for (auto k = at(fine.start[at(member)]); k < at(fine.start[at(member) + 1]); ++k) {
        const std::int32_t to = result.coarseOf[at(fine.adjacency[k])];
        if (at(to) == c) continue;
        if (slot[at(to)] >= rowStart) {
          g.edgeWeight[at(slot[at(to)])] += fine.edgeWeight[k];
        } else {
          slot[at(to)] = used;
          g.adjacency[at(used)] = to;
          g.edgeWeight[at(used)] = fine.edgeWeight[k];
          ++used;
        }
      }
    }
    g.start[c + 1] = used;
  }
  g.adjacency.resize(at(used));
  g.edgeWeight.resize(at(used));
  return result;
}

}  // namespace korvel::engine
