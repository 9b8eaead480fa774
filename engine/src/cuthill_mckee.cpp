#include "korvel/engine/cuthill_mckee.hpp"

#include <algorithm>

#include "korvel/engine/errors.hpp"

namespace korvel::engine {

std::vector<std::int32_t> cuthillMcKeeOrder(std::span<const IndexPair> entries, std::int32_t n) {
  const auto size = static_cast<std::size_t>(std::max(n, 0));
  // Adjacency lists in compressed form, filled in list order.
  std::vector<std::int32_t> start(size + 1, 0);
  for (const auto& [i, j] : entries) {
    if (i < 0 || i >= n || j < 0 || j >= n) throwPlain("Ordering: index out of range");
    ++start[static_cast<std::size_t>(i) + 1];
  }
  for (std::size_t i = 0; i < size; ++i) start[i + 1] += start[i];
  std::vector<std::int32_t> adjacency(entries.size());
  std::vector<std::int32_t> fill(start.begin(), start.end() - 1);
  for (const auto& [i, j] : entries)
    adjacency[static_cast<std::size_t>(fill[static_cast<std::size_t>(i)]++)] = j;

  std::vector<std::int32_t> order;
  order.reserve(size);
  std::vector<std::uint8_t> visited(size, 0);
  std::size_t head = 0;
  for (std::size_t s = 0; s < size; ++s) {
    if (visited[s]) continue;
    visited[s] = 1;
    order.push_back(static_cast<std::int32_t>(s));
    while (head < order.size()) {
      const auto node = static_cast<std::size_t>(order[head++]);
      auto first = adjacency.begin() + start[node];
      auto last = adjacency.begin() + start[node + 1];
      std::sort(first, last);
      for (auto it = first; it != last; ++it) {
        const auto next = static_cast<std::size_t>(*it);
        if (!visited[next]) {
          visited[next] = 1;
          order.push_back(*it);
        }
      }
    }
  }
  std::vector<std::int32_t> rank(size);
  for (std::size_t k = 0; k < size; ++k)
    rank[static_cast<std::size_t>(order[k])] = static_cast<std::int32_t>(k);
  return rank;
}

}  // namespace korvel::engine
