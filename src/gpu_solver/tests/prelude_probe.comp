#version 450
#extension GL_GOOGLE_include_directive : require
#include "ds_prelude.glsl"

// Runs every prelude function on one case (a, b) per invocation, so that the
// tests see what this device's arithmetic really gives.
layout(local_size_x = 64) in;
layout(std430, binding = 0) readonly buffer Cases { vec4 cases[]; };  // a.hi, a.lo, b.hi, b.lo
layout(std430, binding = 1) buffer Results { vec2 results[]; };       // six per case

void main() {
  uint i = gl_GlobalInvocationID.x;
  if (i >= uint(cases.length())) return;
  vec2 a = cases[i].xy;
  vec2 b = cases[i].zw;
  results[6u * i + 0u] = two_sum(a.x, b.x);
  results[6u * i + 1u] = quick_two_sum(a.x, b.x);
  results[6u * i + 2u] = two_prod(a.x, b.x);
  results[6u * i + 3u] = ds_add(a, b);
  results[6u * i + 4u] = ds_mul(a, b);
  results[6u * i + 5u] = ds_div(a, b);
}
