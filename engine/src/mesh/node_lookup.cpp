// Finding mesh nodes by the text key of their coordinates, as the assembly
// does for region corners.
#include "korvel/engine/common/errors.hpp"
#include "korvel/engine/common/number_text.hpp"
#include "korvel/engine/mesh/mesh_generation.hpp"

namespace korvel::engine {

static_assert(kCoordinateKeyDecimals == 8, "the coordinate key is written by fixed8NumberText");

std::string coordinateKey(double x, double y) {
  return fixed8NumberText(x) + "," + fixed8NumberText(y);
}

NodeLookup::NodeLookup(std::span<const Point> nodes) {
  nodeOfKey_.reserve(nodes.size());
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    nodeOfKey_.insert_or_assign(coordinateKey(nodes[i].x, nodes[i].y), static_cast<std::uint32_t>(i));
  }
}

std::uint32_t NodeLookup::getNodeIndex(double x, double y) const {
  const auto it = nodeOfKey_.find(coordinateKey(x, y));
  if (it == nodeOfKey_.end()) {
    throwPlain("Node not found at (" + shortestNumberText(x) + ", " + shortestNumberText(y) + ")");
  }
  return it->second;
}

}  // namespace korvel::engine
