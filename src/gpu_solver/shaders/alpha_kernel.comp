#version 450
#extension GL_GOOGLE_include_directive : require
#include "ds_prelude.glsl"

// alpha = rsOld / pAp.
layout(local_size_x = 1) in;
layout(std430, binding = 0) buffer Scalars { vec2 scalars[]; };
layout(std430, binding = 1) readonly buffer Partials { vec2 partials[]; };

void main() {
  vec2 rs_old = scalars[0];
  // rsOld is zero once the residual vanished or the solve converged earlier in
  // this batch (beta_kernel then clears it): nothing is left to move, and a
  // step of 0 keeps x and r as they are where 0/0 would turn them into NaN.
  if (rs_old.x == 0.0) {
    scalars[1] = vec2(0.0);
    return;
  }
  scalars[1] = ds_div(rs_old, partials[0]);
}
