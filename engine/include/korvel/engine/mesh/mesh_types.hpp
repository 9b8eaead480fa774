// Records shared by the mesher, the assembly and the post-processing.
#pragma once

#include <cstdint>
#include <vector>

namespace korvel::engine {

struct Point {
  double x = 0;
  double y = 0;
};

// Counter-clockwise corners; region_index is the owning region's position in
// the region list handed to the mesher.
struct Triangle {
  std::uint32_t n0 = 0, n1 = 0, n2 = 0;
  std::uint32_t region_index = 0;
};

struct Mesh {
  std::vector<Point> nodes;  // position = node number
  std::vector<Triangle> triangles;
};

struct InputRegion {
  std::vector<Point> vertices;  // ring, closed implicitly
};

}  // namespace korvel::engine
