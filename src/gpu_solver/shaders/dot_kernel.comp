#version 450
#extension GL_GOOGLE_include_directive : require
#include "ds_prelude.glsl"

// One partial sum of vec_a·vec_b per workgroup; reduce_kernel adds them up.
layout(local_size_x = WORKGROUP_SIZE) in;
layout(std430, binding = 0) readonly buffer VecA { vec2 vec_a[]; };
layout(std430, binding = 1) readonly buffer VecB { vec2 vec_b[]; };
layout(std430, binding = 2) buffer Partials { vec2 partials[]; };

shared vec2 smem[WORKGROUP_SIZE];

void main() {
  uint gid = gl_GlobalInvocationID.x;
  uint lid = gl_LocalInvocationID.x;
  uint n = uint(vec_a.length());
  // Invocations past the end still take part in the barriers below.
  vec2 val = vec2(0.0);
  if (gid < n) val = ds_mul(vec_a[gid], vec_b[gid]);
  smem[lid] = val;
  barrier();
  for (uint stride = HALF_WORKGROUP; stride > 0u; stride >>= 1u) {
    if (lid < stride) smem[lid] = ds_add(smem[lid], smem[lid + stride]);
    barrier();
  }
  if (lid == 0u) partials[gl_WorkGroupID.x] = smem[0];
}
