#version 450
#extension GL_GOOGLE_include_directive : require
#include "ds_prelude.glsl"

// x += alpha·p; r -= alpha·Ap.
layout(local_size_x = WORKGROUP_SIZE) in;
layout(std430, binding = 0) buffer XDs { vec2 x_ds[]; };
layout(std430, binding = 1) buffer RDs { vec2 r_ds[]; };
layout(std430, binding = 2) readonly buffer PDs { vec2 p_ds[]; };
layout(std430, binding = 3) readonly buffer ApDs { vec2 Ap_ds[]; };
layout(std430, binding = 4) readonly buffer Scalars { vec2 scalars[]; };

void main() {
  uint i = gl_GlobalInvocationID.x;
  if (i >= uint(x_ds.length())) return;
  vec2 alpha = scalars[1];
  vec2 neg_alpha = vec2(-alpha.x, -alpha.y);
  x_ds[i] = ds_add(x_ds[i], ds_mul(alpha, p_ds[i]));
  r_ds[i] = ds_add(r_ds[i], ds_mul(neg_alpha, Ap_ds[i]));
}
