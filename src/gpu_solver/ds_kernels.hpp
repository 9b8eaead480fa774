// The seven compute kernels of the double-single conjugate gradient, compiled
// from shaders/*.comp at build time (workgroup size 256) and embedded here.
#pragma once

#include <array>
#include <cstdint>

#include "compute_kernel.hpp"

namespace korvel::gpu {

inline constexpr std::uint32_t kWorkgroupSize = 256;

enum KernelId : std::size_t { Spmv, Dot, Reduce, Alpha, UpdateXR, Beta, UpdateP, KernelCount };

// In the order the pipelines are created: spmv, dot, reduce, alpha, update_xr,
// beta, update_p.
const std::array<KernelCode, KernelCount>& dsKernels();

}  // namespace korvel::gpu
