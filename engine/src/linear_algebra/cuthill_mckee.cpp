#include "korvel/engine/linear_algebra/cuthill_mckee.hpp"

#include <algorithm>

namespace korvel::engine {

std::vector<std::int32_t> cuthillMcKeeOrder(std::span<const IndexPair> entries, std::int32_t n) {
  // Sorted lists visit each node's neighbours in ascending order; repeats and
  // self-pairs never change a breadth-first visit, so dropping them is safe.
  const SparseGraph graph = graphFromPairs(entries, n, PairDirection::AsGiven);
  const auto size = static_cast<std::size_t>(std::max(n, 0));
  std::vector<std::int32_t> order;
  order.reserve(size);
  std::vector<std::uint8_t> visited(size, 0);
  for (std::size_t s = 0; s < size; ++s) {
    if (!visited[s]) breadthFirst(graph, static_cast<std::int32_t>(s), visited, order);
  }
  std::vector<std::int32_t> rank(size);
  for (std::size_t k = 0; k < size; ++k)
    rank[static_cast<std::size_t>(order[k])] = static_cast<std::int32_t>(k);
  return rank;
}

}  // namespace korvel::engine
