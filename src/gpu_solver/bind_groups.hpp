// The descriptor pool and the bind groups (descriptor sets) drawn from it:
// each binds whole buffers, in order, to bindings 0, 1, ... of group 0.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "compute_kernel.hpp"
#include "device_buffer.hpp"

namespace korvel::gpu {

class BindGroupPool {
 public:
  BindGroupPool(const GpuDevice& device, std::uint32_t maxGroups, std::uint32_t maxBuffers);
  ~BindGroupPool();
  BindGroupPool(const BindGroupPool&) = delete;
  BindGroupPool& operator=(const BindGroupPool&) = delete;

  // A bind group for `kernel`; one buffer per binding of its layout. The set
  // lives as long as the pool.
  VkDescriptorSet bind(const ComputeKernel& kernel, std::initializer_list<const DeviceBuffer*> buffers);

 private:
  const GpuDevice& device_;
  VkDescriptorPool pool_ = VK_NULL_HANDLE;
};

}  // namespace korvel::gpu
