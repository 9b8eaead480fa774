#include "korvel/engine/linear_algebra/minimum_fill.hpp"

#include <algorithm>
#include <bit>

#include "korvel/engine/common/errors.hpp"

namespace korvel::engine {
namespace {

// Bit sets of `words` 64-bit words, one row per node.
class BitRows {
 public:
  BitRows(std::size_t rows, std::size_t words) : words_(words), bits_(rows * words, 0) {}
  std::uint64_t* row(std::size_t a) { return bits_.data() + a * words_; }
  static void set(std::uint64_t* b, std::size_t i) { b[i / 64] |= std::uint64_t{1} << (i % 64); }
  static void clear(std::uint64_t* b, std::size_t i) { b[i / 64] &= ~(std::uint64_t{1} << (i % 64)); }

  // Calls f(i) for every set bit of b, ascending.
  template <typename F>
  void forEach(const std::uint64_t* b, F&& f) const {
    for (std::size_t w = 0; w < words_; ++w) {
      for (std::uint64_t left = b[w]; left; left &= left - 1)
        f(w * 64 + static_cast<std::size_t>(std::countr_zero(left)));
    }
  }

 private:
  std::size_t words_;
  std::vector<std::uint64_t> bits_;
};

// The least of n keys, kept up to date one key at a time (a tournament tree).
class LeastKey {
 public:
  explicit LeastKey(std::size_t n)
      : leaves_(std::bit_ceil(std::max<std::size_t>(n, 1))), tree_(2 * leaves_, kNone) {}
  void set(std::size_t i, std::uint64_t key) {
    std::size_t at = leaves_ + i;
    tree_[at] = key;
    for (at /= 2; at >= 1; at /= 2) {
      const std::uint64_t least = std::min(tree_[2 * at], tree_[2 * at + 1]);
      if (tree_[at] == least) break;  // and so all above it
      tree_[at] = least;
    }
  }
  std::uint64_t least() const { return tree_[1]; }
  static constexpr std::uint64_t kNone = ~std::uint64_t{0};

 private:
  std::size_t leaves_;
  std::vector<std::uint64_t> tree_;
};

}  // namespace

// Counting bits is most of the work; the baseline x86-64 target has no
// instruction for it, so a copy built with one is chosen where the processor
// has it.
#if defined(__x86_64__) && defined(__ELF__)
#define KORVEL_ALSO_WITH_POPCNT [[gnu::target_clones("popcnt", "default")]]
#else
#define KORVEL_ALSO_WITH_POPCNT
#endif

KORVEL_ALSO_WITH_POPCNT std::vector<std::int32_t> minimumFillOrder(const SparseGraph& graph,
                                                                   std::size_t eliminable) {
  const auto size = static_cast<std::size_t>(graph.size());
  if (size > kMinimumFillLimit || eliminable > size) throwPlain("Ordering: the leaf is too large");
  const std::size_t words = (size + 63) / 64;

  // Each border node is numbered right after its first eliminable neighbour,
  // so that a node's neighbours lie in few words of its row.
  std::vector<std::int32_t> idOf(size, -1), nodeOf;
  nodeOf.reserve(size);
  const auto number = [&](std::size_t v) {
    idOf[v] = static_cast<std::int32_t>(nodeOf.size());
    nodeOf.push_back(static_cast<std::int32_t>(v));
  };
  for (std::size_t a = 0; a < eliminable; ++a) {
    number(a);
    for (std::int32_t m : graph.neighbours(static_cast<std::int32_t>(a))) {
      if (static_cast<std::size_t>(m) >= eliminable && idOf[static_cast<std::size_t>(m)] < 0)
        number(static_cast<std::size_t>(m));
    }
  }
  for (std::size_t v = eliminable; v < size; ++v) {
    if (idOf[v] < 0) number(v);
  }

  // Row a: the nodes joined to eliminable node a in the elimination graph so
  // far. The rows of border nodes stay empty: whether two of them are joined
  // is not known here, and they count as joined (they lie in separators,
  // which fill in anyway).
  BitRows rows(size, words);
  std::vector<std::uint64_t> remaining(words, 0), candidates(words, 0), clique(words, 0), outside(words, 0),
      near(words, 0), changed(words, 0);
  for (std::size_t a = 0; a < eliminable; ++a) {
    const auto id = static_cast<std::size_t>(idOf[a]);
    BitRows::set(candidates.data(), id);
    for (std::int32_t m : graph.neighbours(static_cast<std::int32_t>(a)))
      BitRows::set(rows.row(id), static_cast<std::size_t>(idOf[static_cast<std::size_t>(m)]));
  }
  for (std::size_t a = 0; a < size; ++a) BitRows::set(remaining.data(), a);

  // The joins eliminating a would add, counted twice between two eliminable
  // nodes and once between one and the border (so the border weighs less).
  std::vector<int> degree(size), fill(size);
  const auto measure = [&](std::size_t a) {
    const std::uint64_t* r = rows.row(a);
    int d = 0;
    std::size_t lo = words, hi = 0;  // the words that hold neighbours
    for (std::size_t v = 0; v < words; ++v) {
      near[v] = r[v] & remaining[v];
      if (near[v]) lo = std::min(lo, v), hi = v + 1, d += std::popcount(near[v]);
    }
    int missing = 0;
    for (std::size_t w = lo; w < hi; ++w) {
      for (std::uint64_t left = near[w] & candidates[w]; left; left &= left - 1) {
        const std::uint64_t* rc = rows.row(w * 64 + static_cast<std::size_t>(std::countr_zero(left)));
        for (std::size_t v = lo; v < hi; ++v) missing += std::popcount(near[v] & ~rc[v]);
        --missing;  // c itself
      }
    }
    degree[a] = d;
    fill[a] = missing;
  };
  // Least fill first, then least degree, then the lower node.
  LeastKey least(size);
  const auto rank = [&](std::size_t a) {
    least.set(a, static_cast<std::uint64_t>(fill[a]) << 40 | static_cast<std::uint64_t>(degree[a]) << 20 |
                     static_cast<std::uint64_t>(nodeOf[a]));
  };
  rows.forEach(candidates.data(), [&](std::size_t a) { measure(a), rank(a); });

  std::vector<std::int32_t> order(eliminable);
  std::vector<std::size_t> members;
  for (std::size_t k = 0; k < eliminable; ++k) {
    const std::size_t best = static_cast<std::size_t>(idOf[least.least() & 0xFFFFF]);
    least.set(best, LeastKey::kNone);
    order[k] = nodeOf[best];
    BitRows::clear(remaining.data(), best);
    BitRows::clear(candidates.data(), best);
    // Eliminating `best` joins its remaining neighbours into a clique. They
    // are measured again; a node outside next to two of them that were not
    // joined before loses that join from its count.
    members.clear();
    std::size_t lo = words, hi = 0;  // the words that hold the clique
    for (std::size_t v = 0; v < words; ++v) {
      clique[v] = rows.row(best)[v] & remaining[v];
      outside[v] = candidates[v] & ~clique[v];
      if (clique[v]) lo = std::min(lo, v), hi = v + 1;
    }
    for (std::size_t w = lo; w < hi; ++w) {
      for (std::uint64_t left = clique[w] & candidates[w]; left; left &= left - 1)
        members.push_back(w * 64 + static_cast<std::size_t>(std::countr_zero(left)));
    }
    if (fill[best] == 0) {
      // The clique was one already: nothing is joined, and each of its nodes
      // only loses the joins best lacked to its neighbours outside, both ways.
      for (std::size_t u : members) {
        const std::uint64_t* ru = rows.row(u);
        int rest = 0;
        for (std::size_t v = 0; v < words; ++v) {
          const std::uint64_t r = ru[v] & remaining[v] & ~clique[v];
          rest += std::popcount(r) + std::popcount(r & candidates[v]);
        }
        fill[u] -= rest;
        degree[u] -= 1;
        rank(u);
      }
      continue;
    }
    for (std::size_t u : members) {
      const std::uint64_t* ru = rows.row(u);
      for (std::size_t w = lo; w < hi; ++w) {
        std::uint64_t joined = clique[w] & ~ru[w];
        for (; joined; joined &= joined - 1) {
          const std::size_t x = w * 64 + static_cast<std::size_t>(std::countr_zero(joined));
          if (candidates[w] >> (x % 64) & 1) {
            if (x <= u) continue;  // the pair is met from x's side too: once is enough
            const std::uint64_t* rx = rows.row(x);
            for (std::size_t v = 0; v < words; ++v) near[v] = ru[v] & rx[v] & outside[v];
            for (std::size_t v = 0; v < words; ++v) changed[v] |= near[v];
            rows.forEach(near.data(), [&](std::size_t a) { fill[a] -= 2; });
          } else {
            for (std::size_t v = 0; v < words; ++v) near[v] = ru[v] & outside[v];
            rows.forEach(near.data(), [&](std::size_t a) {
              if (rows.row(a)[w] >> (x % 64) & 1) fill[a] -= 1, BitRows::set(changed.data(), a);
            });
          }
        }
      }
    }
    for (std::size_t u : members) {
      std::uint64_t* r = rows.row(u);
      for (std::size_t v = lo; v < hi; ++v) r[v] |= clique[v];
      BitRows::clear(r, u);
    }
    rows.forEach(changed.data(), rank);
    std::fill(changed.begin(), changed.end(), 0);
    for (std::size_t u : members) measure(u), rank(u);
  }
  return order;
}

}  // namespace korvel::engine
