// Geometry of a linear triangle in metres, shared by the assembly and the
// post-processing so that both see exactly the same numbers.
#pragma once

#include <cmath>

#include "korvel/engine/mesh/mesh_types.hpp"

namespace korvel::engine {

inline constexpr double kMetresPerMillimetre = 0.001;
// Triangles smaller than this (m²) add nothing and carry no flux.
inline constexpr double kMinElementArea = 1e-20;

struct ElementGeometry {
  double area = 0;  // m², |det| / 2
  double b[3] = {0, 0, 0};
  double c[3] = {0, 0, 0};
};

inline ElementGeometry elementGeometry(const Mesh& mesh, const Triangle& tri) {
  const Point& p0 = mesh.nodes[tri.n0];
  const Point& p1 = mesh.nodes[tri.n1];
  const Point& p2 = mesh.nodes[tri.n2];
  const double x0 = p0.x * kMetresPerMillimetre, y0 = p0.y * kMetresPerMillimetre;
  const double x1 = p1.x * kMetresPerMillimetre, y1 = p1.y * kMetresPerMillimetre;
  const double x2 = p2.x * kMetresPerMillimetre, y2 = p2.y * kMetresPerMillimetre;
  ElementGeometry g;
  const double det = (x1 - x0) * (y2 - y0) - (x2 - x0) * (y1 - y0);
  g.area = std::fabs(det) / 2;
  g.b[0] = y1 - y2;
  g.b[1] = y2 - y0;
  g.b[2] = y0 - y1;
  g.c[0] = x2 - x1;
  g.c[1] = x0 - x2;
  g.c[2] = x1 - x0;
  return g;
}

// Distance between two points given in mm, in metres.
inline double distanceMetres(const Point& p, const Point& q) {
  const double dx = (q.x - p.x) * kMetresPerMillimetre;
  const double dy = (q.y - p.y) * kMetresPerMillimetre;
  return std::sqrt(dx * dx + dy * dy);
}

}  // namespace korvel::engine
