#include "korvel/engine/finite_elements/edge_nodes.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "shared_fixture.hpp"

namespace korvel::engine {
namespace {

Point pointFrom(const nlohmann::json& pair) {
  return Point{pair.at(0).get<double>(), pair.at(1).get<double>()};
}

// The cases are shared with the page's twin of this function.
TEST(FindNodesOnEdge, SharedCases) {
  const auto fixture = testing::readSharedFixture("find_nodes_on_edge.json");
  ASSERT_FALSE(fixture.at("cases").empty());
  for (const auto& c : fixture.at("cases")) {
    std::vector<Point> nodes;
    for (const auto& p : c.at("nodes")) nodes.push_back(pointFrom(p));
    const auto expected = c.at("expected").get<std::vector<std::uint32_t>>();
    EXPECT_EQ(findNodesOnEdge(nodes, pointFrom(c.at("a")), pointFrom(c.at("b"))), expected)
        << c.at("what").get<std::string>();
  }
}

}  // namespace
}  // namespace korvel::engine
