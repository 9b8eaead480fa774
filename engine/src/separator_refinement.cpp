#include "korvel/engine/separator_refinement.hpp"

#include <algorithm>
#include <cstdlib>

namespace korvel::engine {
namespace {

constexpr std::int64_t kStepsPerNode = 8;
// Gains below this many steps share the lowest bucket (they are almost never taken).
constexpr std::int64_t kLowestBucket = -30;
// Moves without improvement before a pass ends: as many as the separator
// has nodes, within bounds (longer searches found nothing more on meshes).
constexpr std::int64_t kFewestFruitless = 4;
constexpr std::int64_t kMostFruitless = 300;

std::size_t at(std::int32_t v) {
  return static_cast<std::size_t>(v);
}

int index(Side s) {
  return static_cast<int>(s);
}

class SeparatorRefiner {
 public:
  SeparatorRefiner(const WeightedGraph& g, std::vector<Side>& side, std::int64_t limit)
      : g_(g),
        side_(side),
        pulledFrom_(2 * side.size(), 0),
        lockedAt_(side.size(), 0),
        limit_(limit),
        next_(2 * side.size(), -1),
        previous_(2 * side.size(), -1),
        bucketAt_(2 * side.size(), -1) {
    std::int64_t heaviest = 1;
    for (std::int32_t v = 0; v < g_.size(); ++v) {
      weight_[index(side_[at(v)])] += weightOf(v);
      heaviest = std::max(heaviest, weightOf(v));
      if (side_[at(v)] == Side::Separator) separator_.push_back(v);
    }
    // Gains in steps of an eighth of the heaviest node: exact on the mesh
    // itself, coarse where nodes weigh hundreds.
    step_ = (heaviest + kStepsPerNode - 1) / kStepsPerNode;
    highest_ = (heaviest + step_ - 1) / step_;
    for (auto& h : head_) h.assign(static_cast<std::size_t>(highest_ - kLowestBucket + 1), -1);
  }

  void run(int passes) {
    for (int pass = 0; pass < passes; ++pass) {
      if (!improve()) break;
    }
  }

 private:
  std::int64_t weightOf(std::int32_t v) const { return g_.nodeWeight[at(v)]; }
  // Weight of the neighbours of separator node v on side s, which moving v away from s pulls in.
  std::int64_t& pulled(std::int32_t v, int s) { return pulledFrom_[2 * at(v) + static_cast<std::size_t>(s)]; }
  std::int64_t gain(std::int32_t v, int to) { return weightOf(v) - pulled(v, 1 - to); }
  std::int64_t bucketOf(std::int64_t gain) const {
    const std::int64_t scaled = gain >= 0 ? gain / step_ : -((-gain + step_ - 1) / step_);
    return std::max(scaled, kLowestBucket) - kLowestBucket;
  }
  // Candidates wait in a doubly linked list per direction and gain bucket.
  static std::size_t slot(std::int32_t v, int to) { return 2 * at(v) + static_cast<std::size_t>(to); }
  void link(std::int32_t v, int to, std::int32_t b) {
    const std::size_t i = slot(v, to);
    std::int32_t& head = head_[to][at(b)];
    bucketAt_[i] = b;
    previous_[i] = -1;
    next_[i] = head;
    if (head >= 0) previous_[slot(head, to)] = v;
    head = v;
    top_[to] = std::max(top_[to], std::int64_t{b});
    listed_.push_back(v);
  }
  void unlink(std::int32_t v, int to) {
    const std::size_t i = slot(v, to);
    if (bucketAt_[i] < 0) return;
    if (previous_[i] >= 0) {
      next_[slot(previous_[i], to)] = next_[i];
    } else {
      head_[to][at(bucketAt_[i])] = next_[i];
    }
    if (next_[i] >= 0) previous_[slot(next_[i], to)] = previous_[i];
    bucketAt_[i] = -1;
  }
  // Separator node v, whose gain towards `to` may have changed.
  void offer(std::int32_t v, int to) {
    if (lockedAt_[at(v)] == pass_) return;
    const auto b = static_cast<std::int32_t>(bucketOf(gain(v, to)));
    if (bucketAt_[slot(v, to)] == b) return;
    unlink(v, to);
    link(v, to, b);
  }

  // The best movable node towards `to`, or -1 when there is none or it would
  // make that side too heavy.
  std::int32_t best(int to) {
    for (; top_[to] >= 0; --top_[to]) {
      const std::int32_t v = head_[to][static_cast<std::size_t>(top_[to])];
      if (v >= 0) return weight_[to] + weightOf(v) <= limit_ ? v : -1;
    }
    return -1;
  }

  void move(std::int32_t v, int to) {
    const int other = 1 - to;
    unlink(v, 0);
    unlink(v, 1);
    side_[at(v)] = static_cast<Side>(to);
    lockedAt_[at(v)] = pass_;
    weight_[2] -= weightOf(v);
    weight_[to] += weightOf(v);
    journal_.push_back(v);
    for (std::int32_t u : g_.neighbours(v)) {
      if (side_[at(u)] == Side::Separator) {
        pulled(u, to) += weightOf(v);
        offer(u, other);
      }
    }
    for (std::int32_t u : g_.neighbours(v)) {
      if (index(side_[at(u)]) != other) continue;
      side_[at(u)] = Side::Separator;
      weight_[other] -= weightOf(u);
      weight_[2] += weightOf(u);
      journal_.push_back(~u);  // a node pulled from `other`, told apart by its sign
      pulled(u, 0) = pulled(u, 1) = 0;
      for (std::int32_t x : g_.neighbours(u)) {
        const int s = index(side_[at(x)]);
        if (s < 2) {
          pulled(u, s) += weightOf(x);
        } else {
          pulled(x, other) -= weightOf(u);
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
        const std::int32_t u = ~journal_[k];
        side_[at(u)] = static_cast<Side>(1 - to);
        weight_[1 - to] += weightOf(u);
        weight_[2] -= weightOf(u);
      }
      const std::int32_t v = journal_[from];
      side_[at(v)] = Side::Separator;
      weight_[to] -= weightOf(v);
      weight_[2] += weightOf(v);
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
    for (std::int32_t v : listed_) bucketAt_[slot(v, 0)] = bucketAt_[slot(v, 1)] = -1;
    listed_.clear();
    for (int to = 0; to < 2; ++to) {
      std::fill(head_[to].begin(), head_[to].end(), -1);
      top_[to] = -1;
    }
    journal_.clear();
    moveSides_.clear();
    moveEnds_.clear();
    for (std::int32_t v : separator_) {
      pulled(v, 0) = pulled(v, 1) = 0;
      for (std::int32_t u : g_.neighbours(v)) {
        const int s = index(side_[at(u)]);
        if (s < 2) pulled(v, s) += weightOf(u);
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
        std::clamp(static_cast<std::int64_t>(separator_.size()), kFewestFruitless, kMostFruitless);
    while (fruitless < fruitlessLimit) {
      const std::int32_t a = best(0), b = best(1);
      if (a < 0 && b < 0) break;
      int to;
      if (a < 0 || b < 0) {
        to = a < 0 ? 1 : 0;
      } else {
        const std::int64_t ga = gain(a, 0), gb = gain(b, 1);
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

  const WeightedGraph& g_;
  std::vector<Side>& side_;
  std::vector<std::int64_t> pulledFrom_;
  std::vector<std::int32_t> lockedAt_;
  std::int32_t pass_ = 0;
  std::int64_t limit_;
  std::int64_t weight_[3] = {0, 0, 0};
  std::int64_t step_ = 1;
  std::int64_t highest_ = 1;
  std::vector<std::int32_t> head_[2];                     // per bucket, the first node or -1
  std::vector<std::int32_t> next_, previous_, bucketAt_;  // per node and direction (slot)
  std::vector<std::int32_t> listed_;                      // nodes linked in this pass
  std::int64_t top_[2] = {-1, -1};
  std::vector<std::int32_t> journal_;
  std::vector<std::int8_t> moveSides_;
  std::vector<std::size_t> moveEnds_;
  std::vector<std::int32_t> separator_;
};

}  // namespace

void refineSeparator(const WeightedGraph& graph, std::vector<Side>& side, std::int64_t largestSide,
                     int passes) {
  if (std::find(side.begin(), side.end(), Side::Separator) == side.end()) return;
  SeparatorRefiner(graph, side, largestSide).run(passes);
}

void thinSeparator(const WeightedGraph& graph, std::vector<Side>& side) {
  std::int64_t weight[3] = {0, 0, 0};
  for (std::int32_t v = 0; v < graph.size(); ++v) weight[index(side[at(v)])] += graph.nodeWeight[at(v)];
  for (std::int32_t v = 0; v < graph.size(); ++v) {
    if (side[at(v)] != Side::Separator) continue;
    bool touches[3] = {false, false, false};
    for (std::int32_t u : graph.neighbours(v)) touches[index(side[at(u)])] = true;
    int to;
    if (!touches[0] && !touches[1]) {
      to = weight[0] <= weight[1] ? 0 : 1;
    } else if (touches[0] != touches[1]) {
      to = touches[0] ? 0 : 1;
    } else {
      continue;
    }
    side[at(v)] = static_cast<Side>(to);
    weight[to] += graph.nodeWeight[at(v)];
    weight[2] -= graph.nodeWeight[at(v)];
  }
}

}  // namespace korvel::engine
