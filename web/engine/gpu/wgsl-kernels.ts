// The WGSL shader text of the double-single conjugate gradient: one prelude of
// error-free transformations and seven compute kernels. The native solver
// mirrors this text in GLSL; the two must stay in step.

export const WORKGROUP_SIZE = 256;

/**
 * Double-single arithmetic: a vec2<f32> (hi, lo) carries a 64-bit value as
 * hi + lo, about 48 bits of mantissa against the 24 of a 32-bit float.
 *
 * WGSL does not promise that fma is fused, and on some devices (SwiftShader,
 * lavapipe) it is not, so the exact product error of two_prod comes from
 * Veltkamp splitting (Dekker's product) rather than from fma.
 */
export const DS_PRELUDE = /* wgsl */ `
fn two_sum(a: f32, b: f32) -> vec2<f32> {
  let s = a + b;
  let v = s - a;
  let e = (a - (s - v)) + (b - v);
  return vec2<f32>(s, e);
}

fn quick_two_sum(a: f32, b: f32) -> vec2<f32> {
  let s = a + b;
  let e = b - (s - a);
  return vec2<f32>(s, e);
}

// Splits a into two halves of 12 significant bits each, so that their
// products are exact in f32. 4097 = 2^12 + 1.
fn veltkamp_split(a: f32) -> vec2<f32> {
  let c = 4097.0 * a;
  let hi = c - (c - a);
  return vec2<f32>(hi, a - hi);
}

fn two_prod(a: f32, b: f32) -> vec2<f32> {
  let p = a * b;
  let sa = veltkamp_split(a);
  let sb = veltkamp_split(b);
  let e = ((sa.x * sb.x - p) + sa.x * sb.y + sa.y * sb.x) + sa.y * sb.y;
  return vec2<f32>(p, e);
}

fn ds_add(a: vec2<f32>, b: vec2<f32>) -> vec2<f32> {
  let s = two_sum(a.x, b.x);
  let e = (a.y + b.y) + s.y;
  return quick_two_sum(s.x, e);
}

fn ds_mul(a: vec2<f32>, b: vec2<f32>) -> vec2<f32> {
  let p = two_prod(a.x, b.x);
  let e = (a.x * b.y + a.y * b.x) + p.y;
  return quick_two_sum(p.x, e);
}

fn ds_div(a: vec2<f32>, b: vec2<f32>) -> vec2<f32> {
  let q1 = a.x / b.x;
  // a.hi - q1·b.hi exactly: the product error comes from two_prod, and the
  // difference of two nearly equal floats is exact.
  let qb = two_prod(q1, b.x);
  let r = (((a.x - qb.x) - qb.y) + a.y) - q1 * b.y;
  let q2 = r / b.x;
  return two_sum(q1, q2);
}
`;

const SPMV_KERNEL = /* wgsl */ `
@group(0) @binding(0) var<storage, read> values_ds: array<vec2<f32>>;
@group(0) @binding(1) var<storage, read> col_idx: array<u32>;
@group(0) @binding(2) var<storage, read> row_ptr: array<u32>;
@group(0) @binding(3) var<storage, read> p_ds: array<vec2<f32>>;
@group(0) @binding(4) var<storage, read_write> Ap_ds: array<vec2<f32>>;

@compute @workgroup_size(WORKGROUP_SIZE)
fn main(@builtin(global_invocation_id) gid: vec3<u32>) {
  let row = gid.x;
  if (row >= arrayLength(&Ap_ds)) {
    return;
  }
  var sum = vec2<f32>(0.0, 0.0);
  for (var j = row_ptr[row]; j < row_ptr[row + 1u]; j = j + 1u) {
    sum = ds_add(sum, ds_mul(values_ds[j], p_ds[col_idx[j]]));
  }
  Ap_ds[row] = sum;
}
`;

const DOT_KERNEL = /* wgsl */ `
@group(0) @binding(0) var<storage, read> vec_a: array<vec2<f32>>;
@group(0) @binding(1) var<storage, read> vec_b: array<vec2<f32>>;
@group(0) @binding(2) var<storage, read_write> partials: array<vec2<f32>>;

var<workgroup> smem: array<vec2<f32>, WORKGROUP_SIZE>;

@compute @workgroup_size(WORKGROUP_SIZE)
fn main(@builtin(global_invocation_id) gid: vec3<u32>,
        @builtin(local_invocation_id) lid: vec3<u32>,
        @builtin(workgroup_id) wid: vec3<u32>) {
  var val = vec2<f32>(0.0, 0.0);
  if (gid.x < arrayLength(&vec_a)) {
    val = ds_mul(vec_a[gid.x], vec_b[gid.x]);
  }
  smem[lid.x] = val;
  workgroupBarrier();
  for (var stride = HALF_WORKGROUP_SIZEu; stride > 0u; stride = stride >> 1u) {
    if (lid.x < stride) {
      smem[lid.x] = ds_add(smem[lid.x], smem[lid.x + stride]);
    }
    workgroupBarrier();
  }
  if (lid.x == 0u) {
    partials[wid.x] = smem[0];
  }
}
`;

const REDUCE_KERNEL = /* wgsl */ `
@group(0) @binding(0) var<storage, read_write> partials: array<vec2<f32>>;

var<workgroup> smem: array<vec2<f32>, WORKGROUP_SIZE>;

@compute @workgroup_size(WORKGROUP_SIZE)
fn main(@builtin(local_invocation_id) lid: vec3<u32>) {
  let num = arrayLength(&partials);
  var val = vec2<f32>(0.0, 0.0);
  for (var idx = lid.x; idx < num; idx = idx + WORKGROUP_SIZEu) {
    val = ds_add(val, partials[idx]);
  }
  smem[lid.x] = val;
  workgroupBarrier();
  for (var stride = HALF_WORKGROUP_SIZEu; stride > 0u; stride = stride >> 1u) {
    if (lid.x < stride) {
      smem[lid.x] = ds_add(smem[lid.x], smem[lid.x + stride]);
    }
    workgroupBarrier();
  }
  if (lid.x == 0u) {
    partials[0] = smem[0];
  }
}
`;

const ALPHA_KERNEL = /* wgsl */ `
@group(0) @binding(0) var<storage, read_write> scalars: array<vec2<f32>>;
@group(0) @binding(1) var<storage, read> partials: array<vec2<f32>>;

@compute @workgroup_size(1)
fn main() {
  let rs_old = scalars[0];
  // rsOld is zero once the solve converged earlier in this batch (beta_kernel
  // clears it) or the residual vanished: nothing is left to move, and a step
  // of 0 keeps x and r as they are where 0/0 would turn them into NaN. A zero
  // pAp with a live residual is a breakdown and is left to show as one.
  if (rs_old.x == 0.0) {
    scalars[1] = vec2<f32>(0.0, 0.0);
    return;
  }
  scalars[1] = ds_div(rs_old, partials[0]);
}
`;

const UPDATE_XR_KERNEL = /* wgsl */ `
@group(0) @binding(0) var<storage, read_write> x_ds: array<vec2<f32>>;
@group(0) @binding(1) var<storage, read_write> r_ds: array<vec2<f32>>;
@group(0) @binding(2) var<storage, read> p_ds: array<vec2<f32>>;
@group(0) @binding(3) var<storage, read> Ap_ds: array<vec2<f32>>;
@group(0) @binding(4) var<storage, read> scalars: array<vec2<f32>>;

@compute @workgroup_size(WORKGROUP_SIZE)
fn main(@builtin(global_invocation_id) gid: vec3<u32>) {
  let i = gid.x;
  if (i >= arrayLength(&x_ds)) {
    return;
  }
  let alpha = scalars[1];
  let neg_alpha = vec2<f32>(-alpha.x, -alpha.y);
  x_ds[i] = ds_add(x_ds[i], ds_mul(alpha, p_ds[i]));
  r_ds[i] = ds_add(r_ds[i], ds_mul(neg_alpha, Ap_ds[i]));
}
`;

const BETA_KERNEL = /* wgsl */ `
@group(0) @binding(0) var<storage, read_write> scalars: array<vec2<f32>>;
@group(0) @binding(1) var<storage, read> partials: array<vec2<f32>>;
@group(0) @binding(2) var<storage, read_write> converged: array<u32>;

@compute @workgroup_size(1)
fn main() {
  let rsNew = partials[0];
  let rsOld = scalars[0];
  let tolSq = scalars[3];
  // The host reads the flag only between batches; the rest of the batch must
  // leave the converged iterate alone. A zero rsOld and beta make the next
  // alpha zero and the direction finite, so x and r stay as they are.
  if (converged[0] != 0u || rsNew.x + rsNew.y < tolSq.x + tolSq.y) {
    converged[0] = 1u;
    scalars[2] = vec2<f32>(0.0, 0.0);
    scalars[0] = vec2<f32>(0.0, 0.0);
    return;
  }
  if (rsOld.x == 0.0) {
    scalars[2] = vec2<f32>(0.0, 0.0);
  } else {
    scalars[2] = ds_div(rsNew, rsOld);
  }
  scalars[0] = rsNew;
}
`;

const UPDATE_P_KERNEL = /* wgsl */ `
@group(0) @binding(0) var<storage, read_write> p_ds: array<vec2<f32>>;
@group(0) @binding(1) var<storage, read> r_ds: array<vec2<f32>>;
@group(0) @binding(2) var<storage, read> scalars: array<vec2<f32>>;

@compute @workgroup_size(WORKGROUP_SIZE)
fn main(@builtin(global_invocation_id) gid: vec3<u32>) {
  let i = gid.x;
  if (i >= arrayLength(&p_ds)) {
    return;
  }
  let beta = scalars[2];
  p_ds[i] = ds_add(r_ds[i], ds_mul(beta, p_ds[i]));
}
`;

export type KernelName =
  | 'spmv_kernel'
  | 'dot_kernel'
  | 'reduce_kernel'
  | 'alpha_kernel'
  | 'update_xr_kernel'
  | 'beta_kernel'
  | 'update_p_kernel';

/** The kernels in the order in which their pipelines are built. */
export const KERNEL_NAMES: readonly KernelName[] = [
  'spmv_kernel',
  'dot_kernel',
  'reduce_kernel',
  'alpha_kernel',
  'update_xr_kernel',
  'beta_kernel',
  'update_p_kernel',
];

const KERNEL_BODIES: Readonly<Record<KernelName, string>> = {
  spmv_kernel: SPMV_KERNEL,
  dot_kernel: DOT_KERNEL,
  reduce_kernel: REDUCE_KERNEL,
  alpha_kernel: ALPHA_KERNEL,
  update_xr_kernel: UPDATE_XR_KERNEL,
  beta_kernel: BETA_KERNEL,
  update_p_kernel: UPDATE_P_KERNEL,
};

/** Prelude plus kernel body, with the workgroup size and its half written in. */
export function kernelSource(name: KernelName): string {
  return withWorkgroupSize(DS_PRELUDE + KERNEL_BODIES[name]);
}

/** Writes the workgroup size (and the first reduction stride) into a shader text. */
export function withWorkgroupSize(text: string): string {
  return text
    .replaceAll('HALF_WORKGROUP_SIZE', String(WORKGROUP_SIZE / 2))
    .replaceAll('WORKGROUP_SIZE', String(WORKGROUP_SIZE));
}
