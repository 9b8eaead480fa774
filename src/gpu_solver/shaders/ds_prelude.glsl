// Double-single arithmetic: a 64-bit value carried as vec2(hi, lo), its value
// hi + lo, about 48 bits of mantissa against the 24 of one float.
//
// Every intermediate is `precise`: the error terms below exist only if each
// rounding happens exactly as written, so the compiler must neither
// reassociate nor contract a*b+c into a fused operation on its own.

vec2 two_sum(float a, float b) {
  precise float s = a + b;
  precise float v = s - a;
  precise float e = (a - (s - v)) + (b - v);
  return vec2(s, e);
}

vec2 quick_two_sum(float a, float b) {
  precise float s = a + b;
  precise float e = b - (s - a);
  return vec2(s, e);
}

// Veltkamp's split: hi keeps the upper half of the 24-bit mantissa and lo the
// rest, so every product of two halves is exact in a float.
vec2 ds_split(float a) {
  precise float t = 4097.0 * a;
  precise float hi = t - (t - a);
  precise float lo = a - hi;
  return vec2(hi, lo);
}

// Dekker's exact product: p + e equals a*b exactly. GLSL's fma() is not
// necessarily fused (on lavapipe it is a multiply and an add), so it cannot
// supply the error term.
vec2 two_prod(float a, float b) {
  precise float p = a * b;
  vec2 sa = ds_split(a);
  vec2 sb = ds_split(b);
  precise float e = (((sa.x * sb.x - p) + sa.x * sb.y) + sa.y * sb.x) + sa.y * sb.y;
  return vec2(p, e);
}

vec2 ds_add(vec2 a, vec2 b) {
  vec2 s = two_sum(a.x, b.x);
  precise float e = (a.y + b.y) + s.y;
  return quick_two_sum(s.x, e);
}

vec2 ds_mul(vec2 a, vec2 b) {
  vec2 p = two_prod(a.x, b.x);
  precise float e = (a.x * b.y + a.y * b.x) + p.y;
  return quick_two_sum(p.x, e);
}

vec2 ds_div(vec2 a, vec2 b) {
  precise float q1 = a.x / b.x;
  // a.hi - q1*b.hi without rounding: the exact product makes it independent
  // of whether the device fuses multiply-adds.
  vec2 qb = two_prod(q1, b.x);
  precise float r = (((a.x - qb.x) - qb.y) + a.y) - q1 * b.y;
  precise float q2 = r / b.x;
  return two_sum(q1, q2);
}
