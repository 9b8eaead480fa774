#version 450
#extension GL_GOOGLE_include_directive : require
#include "ds_prelude.glsl"

// Ap = A·p, one row per invocation.
layout(local_size_x = WORKGROUP_SIZE) in;
layout(std430, binding = 0) readonly buffer ValuesDs { vec2 values_ds[]; };
layout(std430, binding = 1) readonly buffer ColIdx { uint col_idx[]; };
layout(std430, binding = 2) readonly buffer RowPtr { uint row_ptr[]; };
layout(std430, binding = 3) readonly buffer PDs { vec2 p_ds[]; };
layout(std430, binding = 4) buffer ApDs { vec2 Ap_ds[]; };

void main() {
  uint row = gl_GlobalInvocationID.x;
  uint n = uint(Ap_ds.length());
  if (row >= n) return;
  vec2 sum = vec2(0.0);
  uint end = row_ptr[row + 1u];
  for (uint j = row_ptr[row]; j < end; ++j) {
    sum = ds_add(sum, ds_mul(values_ds[j], p_ds[col_idx[j]]));
  }
  Ap_ds[row] = sum;
}
