#include "korvel/engine/edge_nodes.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace korvel::engine {
namespace {

using Nodes = std::vector<std::uint32_t>;

// The segment (0, 0)-(100, 0); each node's distance is in mm.
TEST(FindNodesOnEdge, TolerancesAlongAndBesideTheSegment) {
  struct Case {
    const char* what;
    Point node;
    bool found;
  };
  const Case cases[] = {
      {"at a", {0, 0}, true},
      {"at b", {100, 0}, true},
      {"just before a", {-0.00005, 0}, true},    // t = -0.0000005
      {"just after b", {100.00005, 0}, true},    // t = 1.0000005
      {"clearly after b", {100.001, 0}, false},  // t = 1.00001
      {"0.0001 mm beside", {50, 0.0001}, false},
      {"0.00009 mm beside", {50, 0.00009}, true},
  };
  for (const Case& c : cases) {
    const std::vector<Point> nodes = {c.node};
    EXPECT_EQ(findNodesOnEdge(nodes, {0, 0}, {100, 0}).size(), c.found ? 1u : 0u) << c.what;
  }
}

TEST(FindNodesOnEdge, OrdersFromAToBWithClampedPositions) {
  // Nodes 0 and 1 both clamp to t = 0 and keep node order; node 4 is off the line.
  const std::vector<Point> nodes = {{-0.00005, 0}, {0, 0}, {100, 0}, {40, 0}, {40, 5}, {70, 0.00001}};
  EXPECT_EQ(findNodesOnEdge(nodes, {0, 0}, {100, 0}), (Nodes{0, 1, 3, 5, 2}));
  EXPECT_EQ(findNodesOnEdge(nodes, {100, 0}, {0, 0}), (Nodes{2, 5, 3, 0, 1}));
}

TEST(FindNodesOnEdge, ZeroLengthEdgeHasNoNodes) {
  const std::vector<Point> nodes = {{5, 5}};
  EXPECT_TRUE(findNodesOnEdge(nodes, {5, 5}, {5, 5.0000001}).empty());
}

}  // namespace
}  // namespace korvel::engine
