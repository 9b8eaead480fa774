#include "anchored_parts.hpp"

#include <algorithm>
#include <numeric>
#include <vector>

#include "element_geometry.hpp"

namespace korvel::engine {
namespace {

class DisjointSets {
 public:
  explicit DisjointSets(std::size_t n) : parent_(n) { std::iota(parent_.begin(), parent_.end(), 0u); }
  std::uint32_t find(std::uint32_t x) {
    while (parent_[x] != x) {
      parent_[x] = parent_[parent_[x]];
      x = parent_[x];
    }
    return x;
  }
  void join(std::uint32_t a, std::uint32_t b) {
    a = find(a);
    b = find(b);
    if (a != b) parent_[std::max(a, b)] = std::min(a, b);
  }

 private:
  std::vector<std::uint32_t> parent_;
};

}  // namespace

std::optional<std::int64_t> firstUnanchoredNode(const Mesh& mesh, std::span<const std::uint8_t> anchored) {
  const std::size_t n = mesh.nodes.size();
  DisjointSets parts(n);
  std::vector<std::uint8_t> meshed(n, 0);
  for (const Triangle& tri : mesh.triangles) {
    if (elementGeometry(mesh, tri).area < kMinElementArea) continue;
    parts.join(tri.n0, tri.n1);
    parts.join(tri.n1, tri.n2);
    meshed[tri.n0] = meshed[tri.n1] = meshed[tri.n2] = 1;
  }
  std::vector<std::uint8_t> reached(n, 0);
  for (std::size_t i = 0; i < n; ++i) {
    if (anchored[i] && meshed[i]) reached[parts.find(static_cast<std::uint32_t>(i))] = 1;
  }
  // Joining towards the smaller index makes each root its part's lowest node.
  for (std::size_t i = 0; i < n; ++i) {
    if (meshed[i] && !reached[parts.find(static_cast<std::uint32_t>(i))]) return static_cast<std::int64_t>(i);
  }
  return std::nullopt;
}

}  // namespace korvel::engine
