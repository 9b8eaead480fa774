/*
 * Computes a fill-reducing elimination order for a symmetric sparsity pattern given as index
 * pairs; the result lists the caller's node numbers in the order they are to be eliminated.
 * fillReducingOrder builds a deduplicated adjacency graph, renumbers it breadth-first for
 * locality, runs NestedDissection on the renumbered graph and maps the order back.
 * NestedDissection keeps a stack of tasks, each a set of nodes and the slice of the output it must
 * fill. Splitting a task writes its separator at the end of that slice and pushes the two sides,
 * and pieces of at most kLeafSize nodes are ordered by exact minimum degree. Membership of the
 * current piece and BFS levels are tracked with ever-increasing stamps, so the per-node arrays are
 * never cleared.
 */
#include "korvel/engine/ordering.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <utility>

#include "korvel/engine/errors.hpp"

namespace korvel::engine {
namespace {

constexpr std::size_t kLeafSize = 128;  // leaves are ordered by exact minimum degree on bit rows

// Adjacency in compressed rows: the neighbours of node v are adjacency[start[v], start[v+1]), so
// start has n + 1 entries.
struct Graph {
  std::vector<std::int32_t> start;
  std::vector<std::int32_t> adjacency;
};

Graph buildGraph(std::span<const IndexPair> entries, std::int32_t n) {
  const auto size = static_cast<std::size_t>(n);
  Graph g;
  g.start.assign(size + 1, 0);
  for (const auto& [i, j] : entries) {
    // Any index outside [0, n) stops the whole ordering with an error, before anything is
    // allocated for the edges.
    if (i < 0 || i >= n || j < 0 || j >= n) throwPlain("Ordering: index out of range");
    // A diagonal entry carries no edge; skipping it keeps a node out of its own neighbour list.
    if (i == j) continue;
    // Counts land one slot ahead so that the prefix sum below turns start[v] into the first
    // position of row v.
    ++g.start[static_cast<std::size_t>(i) + 1];
    ++g.start[static_cast<std::size_t>(j) + 1];
  }
  for (std::size_t i = 0; i < size; ++i) g.start[i + 1] += g.start[i];
  g.adjacency.resize(static_cast<std::size_t>(g.start[size]));
  // next[v] is the write cursor of row v, starting at that row's first position.
  std::vector<std::int32_t> next(g.start.begin(), g.start.end() - 1);
  for (const auto& [i, j] : entries) {
    if (i == j) continue;
    g.adjacency[static_cast<std::size_t>(next[static_cast<std::size_t>(i)]++)] = j;
    g.adjacency[static_cast<std::size_t>(next[static_cast<std::size_t>(j)]++)] = i;
  }
  // Both directions were added, so symmetric input lists each edge twice.
  std::vector<std::int32_t> compact;
  compact.reserve(g.adjacency.size() / 2);
  std::vector<std::int32_t> newStart(size + 1, 0);
  for (std::size_t i = 0; i < size; ++i) {
    auto first = g.adjacency.begin() + g.start[i];
    auto last = g.adjacency.begin() + g.start[i + 1];
    // Sorting puts duplicates side by side for std::unique; e.g. pairs (1,2) and (2,1) leave row 1
    // holding 2, 2 before unique and 2 after.
    std::sort(first, last);
    compact.insert(compact.end(), first, std::unique(first, last));
    newStart[i + 1] = static_cast<std::int32_t>(compact.size());
  }
  return Graph{std::move(newStart), std::move(compact)};
}

class NestedDissection {
 public:
  // owner_ and level_ start at -1, below every stamp and level base used later, so no node counts
  // as inside a piece or as visited.
  NestedDissection(const Graph& graph, std::size_t n)
      : g_(graph), owner_(n, -1), level_(n, -1), order_(n, 0) {}

  // Tasks run last in, first out; each fills only its own slice of order_, so the order in which
  // tasks run does not change where nodes land.
  std::vector<std::int32_t> run(std::vector<std::int32_t> all) {
    tasks_.push_back(Task{std::move(all), 0});
    while (!tasks_.empty()) {
      Task task = std::move(tasks_.back());
      tasks_.pop_back();
      split(std::move(task));
    }
    return std::move(order_);
  }

 private:
  struct Task {
    std::vector<std::int32_t> nodes;
    std::size_t first;       // the task fills order_[first, first + nodes.size())
    std::int32_t root = -1;  // a node likely far out in the piece, to start the search from
  };

  // Visits only neighbours whose owner_ carries stamp, that is, those inside the piece being
  // worked on.
  template <class Visit>
  void forNeighbours(std::int32_t node, std::int32_t stamp, Visit&& visit) const {
    for (auto p = g_.start[static_cast<std::size_t>(node)]; p < g_.start[static_cast<std::size_t>(node) + 1];
         ++p) {
      const std::int32_t m = g_.adjacency[static_cast<std::size_t>(p)];
      if (owner_[static_cast<std::size_t>(m)] == stamp) visit(m);
    }
  }

  // Breadth-first levels from root inside the task's nodes; fills bfs_ with
  // the visit order and returns the number of levels.
  std::int32_t levels(std::int32_t root, std::int32_t stamp) {
    bfs_.clear();
    bfs_.push_back(root);
    level_[static_cast<std::size_t>(root)] = levelStamp(stamp, 0);
    std::int32_t depth = 0;
    for (std::size_t head = 0; head < bfs_.size(); ++head) {
      const std::int32_t node = bfs_[head];
      const std::int64_t l = level_[static_cast<std::size_t>(node)] - levelBase_;
      // Nodes leave the queue in level order, so the level of the last one dequeued is the deepest
      // level.
      depth = static_cast<std::int32_t>(l);
      forNeighbours(node, stamp, [&](std::int32_t m) {
        // Any value below the current base belongs to an earlier search and so reads as unvisited.
        if (level_[static_cast<std::size_t>(m)] < levelBase_) {
          level_[static_cast<std::size_t>(m)] = levelBase_ + l + 1;
          bfs_.push_back(m);
        }
      });
    }
    return depth + 1;
  }

  // Every BFS gets a fresh range of level values, so no clearing is needed.
  std::int64_t levelStamp(std::int32_t, std::int64_t l) {
    levelBase_ = nextLevelBase_;
    // Each search reserves n + 1 values, enough for levels 0 to n, so every value of an earlier
    // search falls below the new base.
    nextLevelBase_ += static_cast<std::int64_t>(owner_.size()) + 1;
    return levelBase_ + l;
  }

  std::int32_t degreeIn(std::int32_t node, std::int32_t stamp) const {
    std::int32_t d = 0;
    forNeighbours(node, stamp, [&](std::int32_t) { ++d; });
    return d;
  }

  void place(const std::vector<std::int32_t>& nodes, std::size_t first) {
    for (std::size_t k = 0; k < nodes.size(); ++k) order_[first + k] = nodes[k];
  }

  void split(Task task) {
    // A fresh stamp marks this task's nodes; stamps of earlier tasks no longer match, so
    // forNeighbours stays inside this piece.
    const std::int32_t stamp = nextStamp_++;
    for (std::int32_t v : task.nodes) owner_[static_cast<std::size_t>(v)] = stamp;
    if (task.nodes.size() <= kLeafSize) {
      orderLeaf(task, stamp);
      return;
    }

    // The root handed down by the parent is used only if it still belongs to this piece.
    const std::int32_t start = task.root >= 0 && owner_[static_cast<std::size_t>(task.root)] == stamp
                                   ? task.root
                                   : task.nodes.front();
    std::int32_t depth = levels(start, stamp);
    // A search that misses nodes means the piece is disconnected; each component then becomes its
    // own task.
    if (bfs_.size() < task.nodes.size()) {
      splitComponents(task, stamp);
      return;
    }
    // A pseudo-peripheral root: restart from a least-connected node of the
    // last level while the depth grows.
    for (int round = 0; round < 4; ++round) {
      // The deepest level sits at the end of bfs_, so the scan walks back from there; ties keep
      // the earlier candidate, starting with the last node found.
      std::int32_t best = bfs_.back();
      std::int32_t bestDegree = degreeIn(best, stamp);
      for (auto it = bfs_.rbegin(); it != bfs_.rend(); ++it) {
        if (level_[static_cast<std::size_t>(*it)] - levelBase_ != depth - 1) break;
        const std::int32_t d = degreeIn(*it, stamp);
        if (d < bestDegree) best = *it, bestDegree = d;
      }
      const std::int32_t previousRoot = bfs_.front();
      const std::int32_t newDepth = levels(best, stamp);
      if (newDepth <= depth) {
        // An equal depth keeps the search just made; a shallower one re-runs the previous search
        // so bfs_ and level_ match depth again.
        if (newDepth < depth) levels(previousRoot, stamp);  // keep the deeper structure found before
        break;
      }
      depth = newDepth;
    }
    // With fewer than three levels no middle level has nodes on both sides; orderLeaf then keeps
    // this over-sized piece in BFS order.
    if (depth < 3) {
      orderLeaf(task, stamp);
      return;
    }

    // The separator is the smallest level that leaves at least 30 % of the
    // nodes on either side (the middle level when none does), thinned below
    // to the nodes that actually touch the far side. From a corner the level
    // sets are arcs, so a level short of the middle is often the shorter cut.
    std::vector<std::size_t> count(static_cast<std::size_t>(depth), 0);
    for (std::int32_t v : bfs_)
      ++count[static_cast<std::size_t>(level_[static_cast<std::size_t>(v)] - levelBase_)];
    const std::size_t total = task.nodes.size();
    std::size_t below = 0;
    std::int64_t middle = -1, best = -1;
    // E.g. 1000 nodes in levels of 100, 150, 300, 100, 200 and 150: the running count first passes
    // 500 at level 2, so middle is 2, but level 3 has 550 nodes below and 350 above, both at least
    // 300, and holds only 100, so best is 3.
    for (std::int64_t l = 0; l < depth; ++l) {
      const std::size_t here = count[static_cast<std::size_t>(l)];
      if (middle < 0 && below + here > total / 2) middle = l;
      const std::size_t above = total - below - here;
      if (l >= 1 && l <= depth - 2 && 10 * below >= 3 * total && 10 * above >= 3 * total &&
          (best < 0 || here < count[static_cast<std::size_t>(best)])) {
        best = l;
      }
      below += here;
    }
    // The clamp keeps the cut off the first and last level, so level 0 always lands on the near
    // side and the deepest level on the far side.
    middle = std::clamp<std::int64_t>(best >= 0 ? best : middle, 1, depth - 2);

    std::vector<std::int32_t> near, far, separator;
    for (std::int32_t v : bfs_) {
      const std::int64_t l = level_[static_cast<std::size_t>(v)] - levelBase_;
      if (l < middle) {
        near.push_back(v);
      } else if (l > middle) {
        far.push_back(v);
      } else {
        // A middle-level node with no neighbour one level deeper cannot join near and far, so it
        // goes to the near side instead of the separator.
        bool touchesFar = false;
        forNeighbours(v, stamp, [&](std::int32_t m) {
          if (level_[static_cast<std::size_t>(m)] - levelBase_ == middle + 1) touchesFar = true;
        });
        (touchesFar ? separator : near).push_back(v);
      }
    }
    // Within the task's slice the near side comes first, then the far side, then the separator, so
    // separator nodes are eliminated after both sides.
    const std::size_t separatorFirst = task.first + near.size() + far.size();
    place(separator, separatorFirst);
    const std::size_t farFirst = task.first + near.size();
    // The root lies on the near side's outer edge, the last node found on the far side's.
    const std::int32_t nearRoot = bfs_.front(), farRoot = bfs_.back();
    tasks_.push_back(Task{std::move(far), farFirst, farRoot});
    // Near is pushed last and so is split next.
    tasks_.push_back(Task{std::move(near), task.first, nearRoot});
  }

  void splitComponents(const Task& task, std::int32_t stamp) {
    std::size_t first = task.first;
    // Nodes are re-stamped as they are queued, which keeps each out of every other component,
    // while forNeighbours still sees only nodes carrying the piece's stamp.
    const std::int32_t visitedStamp = nextStamp_++;
    std::vector<std::int32_t> component;
    for (std::int32_t v : task.nodes) {
      if (owner_[static_cast<std::size_t>(v)] != stamp) continue;
      component.clear();
      component.push_back(v);
      owner_[static_cast<std::size_t>(v)] = visitedStamp;
      for (std::size_t head = 0; head < component.size(); ++head) {
        forNeighbours(component[head], stamp, [&](std::int32_t m) {
          owner_[static_cast<std::size_t>(m)] = visitedStamp;
          component.push_back(m);
        });
      }
      // Components get consecutive slices in the order their first node appears in task.nodes;
      // without a root their split starts from that first node.
      tasks_.push_back(Task{component, first});
      first += component.size();
    }
  }

  // Exact minimum degree on the leaf's own graph, ties to the earlier node.
  void orderLeaf(const Task& task, std::int32_t stamp) {
    const std::size_t size = task.nodes.size();
    // Only pieces that split gave up on (depth below three) reach here with more than kLeafSize
    // nodes.
    if (size > kLeafSize) {  // a piece that could not be split: keep its BFS order
      std::vector<std::int32_t> sequence;
      const std::int32_t visitedStamp = nextStamp_++;
      for (std::int32_t v : task.nodes) {
        if (owner_[static_cast<std::size_t>(v)] != stamp) continue;
        const std::size_t from = sequence.size();
        sequence.push_back(v);
        owner_[static_cast<std::size_t>(v)] = visitedStamp;
        for (std::size_t head = from; head < sequence.size(); ++head) {
          forNeighbours(sequence[head], stamp, [&](std::int32_t m) {
            owner_[static_cast<std::size_t>(m)] = visitedStamp;
            sequence.push_back(m);
          });
        }
      }
      place(sequence, task.first);
      return;
    }
    // Bit rows of the leaf's elimination graph, kWords 64-bit words each.
    constexpr std::size_t kWords = kLeafSize / 64;
    using Bits = std::array<std::uint64_t, kWords>;
    const auto set = [](Bits& b, std::size_t i) { b[i / 64] |= std::uint64_t{1} << (i % 64); };
    // mask[a] holds the neighbours of local node a as bits; local_ maps a node to its position in
    // task.nodes to find the bit.
    std::vector<Bits> mask(size, Bits{});
    for (std::size_t a = 0; a < size; ++a)
      local_[static_cast<std::size_t>(task.nodes[a])] = static_cast<std::int32_t>(a);
    for (std::size_t a = 0; a < size; ++a) {
      forNeighbours(task.nodes[a], stamp, [&](std::int32_t m) {
        set(mask[a], static_cast<std::size_t>(local_[static_cast<std::size_t>(m)]));
      });
    }
    Bits remaining{};
    for (std::size_t a = 0; a < size; ++a) set(remaining, a);
    for (std::size_t k = 0; k < size; ++k) {
      std::size_t best = 0;
      // Starts above any possible degree, so the first remaining node is always taken as a
      // candidate.
      int bestDegree = static_cast<int>(kLeafSize) + 1;
      for (std::size_t w = 0; w < kWords; ++w) {
        for (std::uint64_t left = remaining[w]; left; left &= left - 1) {
          const std::size_t a = w * 64 + static_cast<std::size_t>(std::countr_zero(left));
          int d = 0;
          for (std::size_t v = 0; v < kWords; ++v) d += std::popcount(mask[a][v] & remaining[v]);
          // Nodes are scanned in increasing local index and only a strictly smaller degree
          // replaces best, so ties go to the lowest index.
          if (d < bestDegree) best = a, bestDegree = d;
        }
      }
      order_[task.first + k] = task.nodes[best];
      remaining[best / 64] &= ~(std::uint64_t{1} << (best % 64));
      // Eliminating best makes its remaining neighbours pairwise adjacent, as elimination fills
      // them in; e.g. neighbours 3 and 7 of best become neighbours of each other.
      Bits clique;
      for (std::size_t v = 0; v < kWords; ++v) clique[v] = mask[best][v] & remaining[v];
      for (std::size_t w = 0; w < kWords; ++w) {
        for (std::uint64_t left = clique[w]; left; left &= left - 1) {
          const std::size_t a = w * 64 + static_cast<std::size_t>(std::countr_zero(left));
          for (std::size_t v = 0; v < kWords; ++v) mask[a][v] |= clique[v];
          // Clearing a node's own bit keeps it out of its own degree; bits of eliminated nodes
          // stay in mask but every use ANDs with remaining.
          mask[a][a / 64] &= ~(std::uint64_t{1} << (a % 64));
        }
      }
    }
  }

  const Graph& g_;
  std::vector<std::int32_t> owner_;
  std::vector<std::int64_t> level_;
  std::vector<std::int32_t> order_;
  std::vector<std::int32_t> bfs_;
  std::vector<Task> tasks_;
  std::vector<std::int32_t> local_ = std::vector<std::int32_t>(owner_.size(), 0);
  std::int32_t nextStamp_ = 0;
  std::int64_t levelBase_ = 0;
  std::int64_t nextLevelBase_ = 0;
};

}  // namespace

std::vector<std::int32_t> fillReducingOrder(std::span<const IndexPair> entries, std::int32_t n) {
  // n of zero or less yields an empty order before any pair is checked.
  if (n <= 0) return {};
  const auto size = static_cast<std::size_t>(n);
  const Graph graph = buildGraph(entries, n);

  // The dissection walks the graph many times; numbered in breadth-first
  // order, neighbours lie close in memory and those walks stay in cache.
  std::vector<std::int32_t> byLocality;
  byLocality.reserve(size);
  std::vector<std::int32_t> position(size, -1);
  for (std::size_t s = 0; s < size; ++s) {
    // Each node not yet reached starts a new search, so every component is renumbered and every
    // node gets exactly one position.
    if (position[s] >= 0) continue;
    position[s] = static_cast<std::int32_t>(byLocality.size());
    byLocality.push_back(static_cast<std::int32_t>(s));
    for (std::size_t head = byLocality.size() - 1; head < byLocality.size(); ++head) {
      const auto v = static_cast<std::size_t>(byLocality[head]);
      for (auto p = graph.start[v]; p < graph.start[v + 1]; ++p) {
        const auto m = static_cast<std::size_t>(graph.adjacency[static_cast<std::size_t>(p)]);
        if (position[m] < 0) {
          position[m] = static_cast<std::int32_t>(byLocality.size());
          byLocality.push_back(static_cast<std::int32_t>(m));
        }
      }
    }
  }
  Graph local;
  local.start.assign(size + 1, 0);
  local.adjacency.reserve(graph.adjacency.size());
  // Row k of the local graph is the row of byLocality[k], with each neighbour translated through
  // position into its new number.
  for (std::size_t k = 0; k < size; ++k) {
    const auto v = static_cast<std::size_t>(byLocality[k]);
    for (auto p = graph.start[v]; p < graph.start[v + 1]; ++p) {
      local.adjacency.push_back(
          position[static_cast<std::size_t>(graph.adjacency[static_cast<std::size_t>(p)])]);
    }
    local.start[k + 1] = static_cast<std::int32_t>(local.adjacency.size());
  }

  std::vector<std::int32_t> all(size);
  for (std::size_t i = 0; i < size; ++i) all[i] = static_cast<std::int32_t>(i);
  std::vector<std::int32_t> order = NestedDissection(local, size).run(std::move(all));
  // order holds new numbers; byLocality maps each back to the caller's node number.
  for (std::int32_t& v : order) v = byLocality[static_cast<std::size_t>(v)];
  return order;
}

}  // namespace korvel::engine
