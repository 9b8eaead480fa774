// Exact geometric predicates for the triangulation. Each answers the sign of a
// determinant exactly: a fast floating-point evaluation decides whenever its
// error bound allows, and an exact evaluation in expansion arithmetic decides
// the rest. Exactness holds for coordinates whose non-zero magnitudes lie
// between 2^-142 and 2^201, the range the triangulation accepts.
#pragma once

#include "korvel/engine/mesh/mesh_types.hpp"

namespace korvel::engine {

// +1 when a, b, c turn counter-clockwise, -1 when clockwise, 0 when collinear.
int orient2d(Point a, Point b, Point c);

// +1 when d lies strictly inside the circle through a, b, c (given
// counter-clockwise), -1 when strictly outside, 0 when on it.
int incircle(Point a, Point b, Point c, Point d);

// The same predicates evaluated in exact arithmetic only (no fast path), so
// that tests can hold the adaptive versions against them.
int orient2dExact(Point a, Point b, Point c);
int incircleExact(Point a, Point b, Point c, Point d);

}  // namespace korvel::engine
