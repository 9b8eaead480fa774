#include "ds_kernels.hpp"

#include <cstdint>

namespace korvel::gpu {

namespace {
#include "alpha_kernel.spv.h"
#include "beta_kernel.spv.h"
#include "dot_kernel.spv.h"
#include "reduce_kernel.spv.h"
#include "spmv_kernel.spv.h"
#include "update_p_kernel.spv.h"
#include "update_xr_kernel.spv.h"
}  // namespace

const std::array<KernelCode, KernelCount>& dsKernels() {
  static const std::array<KernelCode, KernelCount> kernels{{
      {"spmv_kernel", spmv_kernel_spirv, 5},
      {"dot_kernel", dot_kernel_spirv, 3},
      {"reduce_kernel", reduce_kernel_spirv, 1},
      {"alpha_kernel", alpha_kernel_spirv, 2},
      {"update_xr_kernel", update_xr_kernel_spirv, 5},
      {"beta_kernel", beta_kernel_spirv, 3},
      {"update_p_kernel", update_p_kernel_spirv, 3},
  }};
  return kernels;
}

}  // namespace korvel::gpu
