#version 450
#extension GL_GOOGLE_include_directive : require
#include "ds_prelude.glsl"

// Sums all partials into partials[0], in one workgroup: each invocation first
// folds every WORKGROUP_SIZE-th partial, then a tree reduction.
layout(local_size_x = WORKGROUP_SIZE) in;
layout(std430, binding = 0) buffer Partials { vec2 partials[]; };

shared vec2 smem[WORKGROUP_SIZE];

void main() {
  uint lid = gl_LocalInvocationID.x;
  uint num = uint(partials.length());
  vec2 val = vec2(0.0);
  for (uint idx = lid; idx < num; idx += uint(WORKGROUP_SIZE)) val = ds_add(val, partials[idx]);
  smem[lid] = val;
  barrier();
  for (uint stride = HALF_WORKGROUP; stride > 0u; stride >>= 1u) {
    if (lid < stride) smem[lid] = ds_add(smem[lid], smem[lid + stride]);
    barrier();
  }
  if (lid == 0u) partials[0] = smem[0];
}
