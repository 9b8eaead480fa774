#version 450
#extension GL_GOOGLE_include_directive : require
#include "ds_prelude.glsl"

// beta = rsNew / rsOld; rsOld = rsNew; the convergence test.
layout(local_size_x = 1) in;
layout(std430, binding = 0) buffer Scalars { vec2 scalars[]; };
layout(std430, binding = 1) readonly buffer Partials { vec2 partials[]; };
layout(std430, binding = 2) buffer Converged { uint converged[]; };

void main() {
  // The host reads the flag only between batches, so iterations after
  // convergence still run: once converged, rsOld and beta stay 0, which makes
  // every further step 0 and leaves x at its converged value.
  if (converged[0] != 0u) return;
  vec2 rs_new = partials[0];
  vec2 rs_old = scalars[0];
  vec2 tol_sq = scalars[3];
  scalars[2] = rs_old.x == 0.0 ? vec2(0.0) : ds_div(rs_new, rs_old);
  scalars[0] = rs_new;
  if (rs_new.x + rs_new.y < tol_sq.x + tol_sq.y) {
    converged[0] = 1u;
    scalars[0] = vec2(0.0);
    scalars[2] = vec2(0.0);
  }
}
