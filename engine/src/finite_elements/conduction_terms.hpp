// The terms of the conduction system, shared by the assembly, which adds them
// up, and the post-processing, which takes the reactions of fixed nodes from
// the same numbers.
#pragma once

#include "element_geometry.hpp"

namespace korvel::engine {

// Entry (i, j) of a triangle's conduction matrix for conductivity k, W/(m K).
inline double conductionEntry(const ElementGeometry& g, double k, int i, int j) {
  return k / (4 * g.area) * (g.b[i] * g.b[j] + g.c[i] * g.c[j]);
}

// A film segment of length L (m), coefficient h and ambient temperature:
// `own` on the diagonal of each end, `other` between them, `load` on the
// right-hand side of each end.
struct FilmTerms {
  double own;
  double other;
  double load;
};

inline FilmTerms filmTerms(double h, double ambient, double L) {
  return FilmTerms{h * L / 3, h * L / 6, h * ambient * L / 2};
}

}  // namespace korvel::engine
