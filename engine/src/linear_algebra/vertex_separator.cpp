#include "korvel/engine/linear_algebra/vertex_separator.hpp"

#include <algorithm>
#include <cstdlib>
#include <span>
#include <tuple>

namespace korvel::engine {
namespace {

constexpr double kSmallestSide = 0.3;   // of all nodes, for the first cut
constexpr double kLargestSide = 0.6;    // of all nodes, for moves
constexpr int kPeripheralSearches = 2;  // restarts towards a node far out
constexpr int kRefinementPasses = 3;    // while a pass improves
// Moves without improvement before a pass ends: twice the separator, within bounds.
constexpr std::int64_t kFewestFruitless = 20;
constexpr std::int64_t kMostFruitless = 300;
// Gains below this share the lowest bucket (they are almost never taken).
constexpr std::int32_t kLowestGain = -30;

std::size_t at(std::int32_t v) {
  return static_cast<std::size_t>(v);
}

// The cut of a level structure: the smallest level that leaves at least
// 30 % of the nodes on either side (else the middle one), thinned to the
// nodes that touch the level beyond.
std::vector<Side> cutAtLevel(const SparseGraph& graph, const std::vector<std::int32_t>& level,
                             const std::vector<std::int32_t>& visit, std::int32_t depth) {
  const auto n = static_cast<std::size_t>(graph.size());
  std::vector<Side> side(n, Side::First);
  if (depth < 3) return side;

  std::vector<std::size_t> count(static_cast<std::size_t>(depth), 0);
  for (std::int32_t v : visit) ++count[at(level[at(v)])];
  std::size_t below = 0;
  std::int32_t middle = -1, best = -1;
  for (std::int32_t l = 0; l < depth; ++l) {
    const std::size_t here = count[at(l)];
    if (middle < 0 && below + here > n / 2) middle = l;
    const std::size_t above = n - below - here;
    if (l >= 1 && l <= depth - 2 &&
        static_cast<double>(std::min(below, above)) >= kSmallestSide * static_cast<double>(n) &&
        (best < 0 || here < count[at(best)])) {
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
      const auto near = graph.neighbours(v);
      const bool touchesFar =
          std::any_of(near.begin(), near.end(), [&](std::int32_t m) { return level[at(m)] == middle + 1; });
      if (touchesFar) side[at(v)] = Side::Separator;
    }
  }
  return side;
}

// Breadth-first levels from `roots` (level 0) into `level`, whose entries
// must all be -1; `visit` receives the nodes in the order met. The depth.
std::int32_t walkLevels(const SparseGraph& graph, std::span<const std::int32_t> roots,
                        std::vector<std::int32_t>& level, std::vector<std::int32_t>& visit) {
  // Sized for every node up front, so that the loop only stores (a push
  // would reload the vector's end at every neighbour).
  visit.resize(static_cast<std::size_t>(graph.size()));
  std::size_t tail = 0;
  std::int32_t* met = visit.data();
  std::int32_t* depthOf = level.data();
  for (std::int32_t root : roots) depthOf[root] = 0, met[tail++] = root;
  for (std::size_t head = 0; head < tail; ++head) {
    const std::int32_t v = met[head];
    const std::int32_t next = depthOf[v] + 1;
    for (std::int32_t m : graph.neighbours(v)) {
      if (depthOf[m] < 0) depthOf[m] = next, met[tail++] = m;
    }
  }
  visit.resize(tail);
  return depthOf[visit.back()] + 1;
}

// Levels from a whole front, the deepest level of a walk from a node far
// out: they run parallel to it where those of one node are arcs, and often
// cross a piece by a straighter, shorter way.
std::vector<Side> frontSeparator(const SparseGraph& graph, const std::vector<std::int32_t>& front,
                                 SeparatorScratch& scratch) {
  scratch.clean();
  std::vector<std::int32_t>& level = scratch.level[0];
  std::vector<std::int32_t>& visit = scratch.visit[0];
  const std::int32_t depth = walkLevels(graph, front, level, visit);
  return cutAtLevel(graph, level, visit, depth);
}

// The cut of the breadth-first levels from a node far out in the graph (a
// pseudo-peripheral node: restarted from a least-connected node of the last
// level while the depth grows). From a corner the levels are arcs, so a
// level short of the middle is often the shorter cut. `front` receives the
// deepest level.
std::vector<Side> levelSeparator(const SparseGraph& graph, std::vector<std::int32_t>& front,
                                 SeparatorScratch& scratch) {
  const auto n = static_cast<std::size_t>(graph.size());
  // The structure in use and the one before it, so that a restart that
  // found no deeper structure can be undone without walking again.
  std::vector<std::int32_t>& level = scratch.level[0];
  std::vector<std::int32_t>& previousLevel = scratch.level[1];
  std::vector<std::int32_t>& visit = scratch.visit[0];
  std::vector<std::int32_t>& previousVisit = scratch.visit[1];
  scratch.clean();
  const auto levels = [&](std::int32_t root) {
    std::swap(level, previousLevel);
    std::swap(visit, previousVisit);
    for (std::int32_t v : visit) level[at(v)] = -1;
    return walkLevels(graph, std::span(&root, 1), level, visit);
  };
  std::int32_t depth = levels(0);
  if (visit.size() < n) return {};
  for (int round = 0; round < kPeripheralSearches; ++round) {
    std::int32_t best = visit.back();
    for (auto it = visit.rbegin(); it != visit.rend() && level[at(*it)] == depth - 1; ++it) {
      if (graph.neighbours(*it).size() < graph.neighbours(best).size()) best = *it;
    }
    const std::int32_t newDepth = levels(best);
    if (newDepth <= depth) {
      if (newDepth < depth) {  // keep the deeper structure found before
        std::swap(level, previousLevel);
        std::swap(visit, previousVisit);
      }
      break;
    }
    depth = newDepth;
  }
  front.clear();
  for (auto it = visit.rbegin(); it != visit.rend() && level[at(*it)] == depth - 1; ++it)
    front.push_back(*it);
  return cutAtLevel(graph, level, visit, depth);
}

// Fiduccia-Mattheyses refinement of a vertex separator: a separator node
// moved into one side pulls its neighbours of the other side into the
// separator, so its gain is 1 less their number. Moves go on past a worse
// state and the best state seen is kept. Candidates wait in buckets by gain
// (entries whose gain changed are left behind and skipped when met).
class SeparatorRefiner {
 public:
  SeparatorRefiner(const SparseGraph& g, std::vector<Side>& side, SeparatorScratch& scratch)
      : g_(g), side_(side), pulledFrom_(scratch.pulled), lockedAt_(scratch.lockedAt), pass_(scratch.pass) {
    limit_ = static_cast<std::int64_t>(kLargestSide * static_cast<double>(side.size()));
    for (std::int32_t v = 0; v < g_.size(); ++v) {
      ++weight_[index(side_[at(v)])];
      if (side_[at(v)] == Side::Separator) separator_.push_back(v);
    }
    for (auto& b : buckets_) b.resize(static_cast<std::size_t>(2 - kLowestGain));
  }

  void run() {
    for (int pass = 0; pass < kRefinementPasses; ++pass) {
      if (!improve()) break;
    }
  }

 private:
  static int index(Side s) { return static_cast<int>(s); }
  // Neighbours of separator node v on side s, which moving v away from s pulls in.
  std::int32_t& pulled(std::int32_t v, int s) { return pulledFrom_[2 * at(v) + static_cast<std::size_t>(s)]; }
  std::int32_t gain(std::int32_t v, int to) { return 1 - pulled(v, 1 - to); }
  std::size_t bucketOf(std::int32_t gain) const {
    return static_cast<std::size_t>(std::max(gain, kLowestGain) - kLowestGain);
  }
  void offer(std::int32_t v, int to) {
    if (lockedAt_[at(v)] == pass_) return;
    const std::size_t b = bucketOf(gain(v, to));
    buckets_[to][b].push_back(v);
    top_[to] = std::max(top_[to], static_cast<std::int64_t>(b));
  }

  // The best movable node towards `to`, or -1; stale entries are dropped.
  std::int32_t best(int to) {
    auto& buckets = buckets_[to];
    for (; top_[to] >= 0; --top_[to]) {
      auto& bucket = buckets[static_cast<std::size_t>(top_[to])];
      while (!bucket.empty()) {
        const std::int32_t v = bucket.back();
        if (side_[at(v)] != Side::Separator || lockedAt_[at(v)] == pass_ ||
            bucketOf(gain(v, to)) != static_cast<std::size_t>(top_[to])) {
          bucket.pop_back();
          continue;
        }
        return weight_[to] + 1 <= limit_ ? v : -1;
      }
    }
    return -1;
  }

  void move(std::int32_t v, int to) {
    const int other = 1 - to;
    side_[at(v)] = static_cast<Side>(to);
    lockedAt_[at(v)] = pass_;
    --weight_[2];
    ++weight_[to];
    journal_.push_back(v);
    for (std::int32_t u : g_.neighbours(v)) {
      if (side_[at(u)] == Side::Separator) {
        ++pulled(u, to);
        offer(u, other);
      }
    }
    for (std::int32_t u : g_.neighbours(v)) {
      if (index(side_[at(u)]) != other) continue;
      side_[at(u)] = Side::Separator;
      --weight_[other];
      ++weight_[2];
      journal_.push_back(~u);  // a node pulled from `other`, told apart by its sign
      pulled(u, 0) = pulled(u, 1) = 0;
      for (std::int32_t x : g_.neighbours(u)) {
        const int s = index(side_[at(x)]);
        if (s < 2) {
          ++pulled(u, s);
        } else {
          --pulled(x, other);
          offer(x, to);
        }
      }
      offer(u, 0);
      offer(u, 1);
    }
    moveSides_.push_back(static_cast<std::int8_t>(to));
    moveEnds_.push_back(journal_.size());
  }

  void undoMovesPast(std::size_t kept) {
    for (std::size_t m = moveEnds_.size(); m-- > kept;) {
      const std::size_t from = m == 0 ? 0 : moveEnds_[m - 1];
      const int to = moveSides_[m];
      for (std::size_t k = moveEnds_[m]; k-- > from + 1;) {
        side_[at(~journal_[k])] = static_cast<Side>(1 - to);
        ++weight_[1 - to];
        --weight_[2];
      }
      side_[at(journal_[from])] = Side::Separator;
      --weight_[to];
      ++weight_[2];
    }
  }

  void keepIfSeparator(std::int32_t v, std::vector<std::int32_t>& into) {
    if (side_[at(v)] != Side::Separator || lockedAt_[at(v)] == pass_) return;
    lockedAt_[at(v)] = pass_;  // here a mark against listing v twice
    into.push_back(v);
  }

  // One pass; true when it left a smaller (or better balanced) separator.
  bool improve() {
    ++pass_;
    for (int to = 0; to < 2; ++to) {
      for (auto& b : buckets_[to]) b.clear();
      top_[to] = -1;
    }
    journal_.clear();
    moveSides_.clear();
    moveEnds_.clear();
    for (std::int32_t v : separator_) {
      pulled(v, 0) = pulled(v, 1) = 0;
      for (std::int32_t u : g_.neighbours(v)) {
        const int s = index(side_[at(u)]);
        if (s < 2) ++pulled(v, s);
      }
      offer(v, 0);
      offer(v, 1);
    }
    const std::int64_t startSeparator = weight_[2];
    const std::int64_t startImbalance = std::abs(weight_[0] - weight_[1]);
    std::int64_t bestSeparator = startSeparator, bestImbalance = startImbalance;
    std::size_t bestMoves = 0;
    std::int64_t fruitless = 0;
    const auto fruitlessLimit =
        std::clamp(2 * static_cast<std::int64_t>(separator_.size()), kFewestFruitless, kMostFruitless);
    while (fruitless < fruitlessLimit) {
      const std::int32_t a = best(0), b = best(1);
      if (a < 0 && b < 0) break;
      int to;
      if (a < 0 || b < 0) {
        to = a < 0 ? 1 : 0;
      } else {
        const std::int32_t ga = gain(a, 0), gb = gain(b, 1);
        to = ga != gb ? (ga > gb ? 0 : 1) : (weight_[0] <= weight_[1] ? 0 : 1);
      }
      move(to == 0 ? a : b, to);
      const std::int64_t imbalance = std::abs(weight_[0] - weight_[1]);
      if (weight_[2] < bestSeparator || (weight_[2] == bestSeparator && imbalance < bestImbalance)) {
        bestSeparator = weight_[2];
        bestImbalance = imbalance;
        bestMoves = moveEnds_.size();
        fruitless = 0;
      } else {
        ++fruitless;
      }
    }
    undoMovesPast(bestMoves);
    // The separator now: the old one and every node a move touched, as they stand.
    ++pass_;
    std::vector<std::int32_t> now;
    for (std::int32_t v : separator_) keepIfSeparator(v, now);
    for (std::int32_t entry : journal_) keepIfSeparator(entry < 0 ? ~entry : entry, now);
    separator_ = std::move(now);
    return bestSeparator < startSeparator ||
           (bestSeparator == startSeparator && bestImbalance < startImbalance);
  }

  const SparseGraph& g_;
  std::vector<Side>& side_;
  // Kept from piece to piece: every entry read is written first in its
  // pass, and the marks of earlier passes are all below the current one.
  std::vector<std::int32_t>& pulledFrom_;
  std::vector<std::int32_t>& lockedAt_;
  std::int32_t& pass_;
  std::int64_t limit_ = 0;
  std::int64_t weight_[3] = {0, 0, 0};
  std::vector<std::vector<std::int32_t>> buckets_[2];
  std::int64_t top_[2] = {-1, -1};
  std::vector<std::int32_t> journal_;
  std::vector<std::int8_t> moveSides_;
  std::vector<std::size_t> moveEnds_;
  std::vector<std::int32_t> separator_;
};

}  // namespace

void SeparatorScratch::fit(std::size_t n) {
  if (lockedAt.size() >= n) return;
  for (auto& l : level) l.resize(n, -1);
  pulled.resize(2 * n);
  lockedAt.resize(n, pass);
}

void SeparatorScratch::clean() {
  for (int k = 0; k < 2; ++k) {
    for (std::int32_t v : visit[k]) level[k][at(v)] = -1;
    visit[k].clear();
  }
}

// The cuts from a node far out and from the front beyond it, each refined;
// the lighter one is kept (a split first, then fewer separator nodes, then
// the more even sides). Which one wins varies from piece to piece.
std::vector<Side> vertexSeparator(const SparseGraph& graph, SeparatorScratch& scratch) {
  if (graph.size() == 0) return {};
  scratch.fit(static_cast<std::size_t>(graph.size()));
  std::vector<std::int32_t> front;
  std::vector<Side> side = levelSeparator(graph, front, scratch);
  const auto refined = [&](std::vector<Side>& s) {
    if (std::find(s.begin(), s.end(), Side::Separator) != s.end()) SeparatorRefiner(graph, s, scratch).run();
  };
  refined(side);
  if (side.empty() || front.empty()) return side;
  std::vector<Side> other = frontSeparator(graph, front, scratch);
  refined(other);
  const auto score = [](const std::vector<Side>& s) {
    std::int64_t w[3] = {0, 0, 0};
    for (Side x : s) ++w[static_cast<int>(x)];
    const bool split = w[0] > 0 && w[1] > 0;
    return std::make_tuple(!split, w[2], std::abs(w[0] - w[1]));
  };
  return score(other) < score(side) ? other : side;
}

std::vector<Side> vertexSeparator(const SparseGraph& graph) {
  SeparatorScratch scratch;
  return vertexSeparator(graph, scratch);
}

}  // namespace korvel::engine
