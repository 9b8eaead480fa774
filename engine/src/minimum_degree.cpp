#include "korvel/engine/minimum_degree.hpp"

#include <bit>

#include "korvel/engine/errors.hpp"

namespace korvel::engine {

std::vector<std::int32_t> minimumDegreeOrder(const SparseGraph& graph, std::size_t eliminable) {
  const auto size = static_cast<std::size_t>(graph.size());
  if (size > kMinimumDegreeLimit || eliminable > size) throwPlain("Ordering: the leaf is too large");
  const std::size_t words = (size + 63) / 64;
  const auto set = [](std::uint64_t* b, std::size_t i) { b[i / 64] |= std::uint64_t{1} << (i % 64); };
  const auto clear = [](std::uint64_t* b, std::size_t i) { b[i / 64] &= ~(std::uint64_t{1} << (i % 64)); };

  // Row a (words bits): the nodes joined to a in the elimination graph so far.
  std::vector<std::uint64_t> rows(eliminable * words, 0);
  const auto row = [&](std::size_t a) { return rows.data() + a * words; };
  for (std::size_t a = 0; a < eliminable; ++a) {
    for (std::int32_t m : graph.neighbours(static_cast<std::int32_t>(a)))
      set(row(a), static_cast<std::size_t>(m));
  }
  std::vector<std::uint64_t> remaining(words, 0), candidates(words, 0), clique(words, 0);
  for (std::size_t a = 0; a < size; ++a) set(remaining.data(), a);
  for (std::size_t a = 0; a < eliminable; ++a) set(candidates.data(), a);
  const auto degreeOf = [&](std::size_t a) {
    int d = 0;
    const std::uint64_t* r = row(a);
    for (std::size_t v = 0; v < words; ++v) d += std::popcount(r[v] & remaining[v]);
    return d;
  };
  std::vector<int> degree(eliminable);
  for (std::size_t a = 0; a < eliminable; ++a) degree[a] = degreeOf(a);
  std::vector<std::int32_t> order(eliminable);
  for (std::size_t k = 0; k < eliminable; ++k) {
    std::size_t best = 0;
    int bestDegree = static_cast<int>(size) + 1;
    for (std::size_t w = 0; w < words; ++w) {
      for (std::uint64_t left = candidates[w]; left; left &= left - 1) {
        const std::size_t a = w * 64 + static_cast<std::size_t>(std::countr_zero(left));
        if (degree[a] < bestDegree) best = a, bestDegree = degree[a];
      }
    }
    order[k] = static_cast<std::int32_t>(best);
    clear(remaining.data(), best);
    clear(candidates.data(), best);
    // Eliminating `best` joins its remaining neighbours into a clique; only
    // their degrees change.
    for (std::size_t v = 0; v < words; ++v) clique[v] = row(best)[v] & remaining[v];
    for (std::size_t w = 0; w < words; ++w) {
      for (std::uint64_t left = clique[w] & candidates[w]; left; left &= left - 1) {
        const std::size_t a = w * 64 + static_cast<std::size_t>(std::countr_zero(left));
        std::uint64_t* r = row(a);
        for (std::size_t v = 0; v < words; ++v) r[v] |= clique[v];
        clear(r, a);
        degree[a] = degreeOf(a);
      }
    }
  }
  return order;
}

}  // namespace korvel::engine
