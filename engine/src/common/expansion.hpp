// Floating-point expansion arithmetic: a number held exactly as a sum of
// non-overlapping doubles in increasing order of magnitude. Used only by the
// exact fallback of the geometric predicates, so clarity wins over speed.
#pragma once

#include <vector>

namespace korvel::engine::expansion {

using Expansion = std::vector<double>;

// x + y == a + b exactly, x being the rounded sum.
inline void twoSum(double a, double b, double& x, double& y) {
  x = a + b;
  const double bVirtual = x - a;
  const double aVirtual = x - bVirtual;
  const double bRound = b - bVirtual;
  const double aRound = a - aVirtual;
  y = aRound + bRound;
}

inline void twoDiff(double a, double b, double& x, double& y) {
  x = a - b;
  const double bVirtual = a - x;
  const double aVirtual = x + bVirtual;
  const double bRound = bVirtual - b;
  const double aRound = a - aVirtual;
  y = aRound + bRound;
}

// Splits a into two halves of 26 significant bits each (Dekker), so that the
// product error below is exact without relying on a fused multiply-add.
inline void split(double a, double& hi, double& lo) {
  constexpr double kSplitter = 134217729.0;  // 2^27 + 1
  const double c = kSplitter * a;
  const double aBig = c - a;
  hi = c - aBig;
  lo = a - hi;
}

inline void twoProduct(double a, double b, double& x, double& y) {
  x = a * b;
  double aHi, aLo, bHi, bLo;
  split(a, aHi, aLo);
  split(b, bHi, bLo);
  const double err1 = x - (aHi * bHi);
  const double err2 = err1 - (aLo * bHi);
  const double err3 = err2 - (aHi * bLo);
  y = (aLo * bLo) - err3;
}

inline Expansion fromDiff(double a, double b) {
  double x, y;
  twoDiff(a, b, x, y);
  Expansion e;
  if (y != 0) e.push_back(y);
  if (x != 0) e.push_back(x);
  return e;
}

// e + b, zero components dropped.
inline Expansion grow(const Expansion& e, double b) {
  Expansion h;
  h.reserve(e.size() + 1);
  double q = b;
  for (double component : e) {
    double sum, err;
    twoSum(q, component, sum, err);
    if (err != 0) h.push_back(err);
    q = sum;
  }
  if (q != 0 || h.empty()) h.push_back(q);
  return h;
}

inline Expansion sum(const Expansion& e, const Expansion& f) {
  Expansion h = e;
  for (double component : f) h = grow(h, component);
  return h;
}

inline Expansion negate(Expansion e) {
  for (double& component : e) component = -component;
  return e;
}

// e * b, zero components dropped.
inline Expansion scale(const Expansion& e, double b) {
  Expansion h;
  if (e.empty()) return h;
  h.reserve(2 * e.size());
  double q, product1, product0, sum, err;
  twoProduct(e[0], b, q, err);
  if (err != 0) h.push_back(err);
  for (std::size_t i = 1; i < e.size(); ++i) {
    twoProduct(e[i], b, product1, product0);
    twoSum(q, product0, sum, err);
    if (err != 0) h.push_back(err);
    double newQ;
    twoSum(product1, sum, newQ, err);  // |product1| >= |sum| is not guaranteed, so no fast form
    if (err != 0) h.push_back(err);
    q = newQ;
  }
  if (q != 0 || h.empty()) h.push_back(q);
  return h;
}

inline Expansion product(const Expansion& e, const Expansion& f) {
  Expansion h;
  for (double component : f) h = sum(h, scale(e, component));
  return h;
}

// The sign of the value is the sign of its largest non-zero component.
inline int sign(const Expansion& e) {
  for (auto it = e.rbegin(); it != e.rend(); ++it) {
    if (*it > 0) return 1;
    if (*it < 0) return -1;
  }
  return 0;
}

}  // namespace korvel::engine::expansion
