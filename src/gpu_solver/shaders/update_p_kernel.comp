#version 450
#extension GL_GOOGLE_include_directive : require
#include "ds_prelude.glsl"

// p = r + beta·p.
layout(local_size_x = WORKGROUP_SIZE) in;
layout(std430, binding = 0) buffer PDs { vec2 p_ds[]; };
layout(std430, binding = 1) readonly buffer RDs { vec2 r_ds[]; };
layout(std430, binding = 2) readonly buffer Scalars { vec2 scalars[]; };

void main() {
  uint i = gl_GlobalInvocationID.x;
  if (i >= uint(p_ds.length())) return;
  vec2 beta = scalars[2];
  p_ds[i] = ds_add(r_ds[i], ds_mul(beta, p_ds[i]));
}
