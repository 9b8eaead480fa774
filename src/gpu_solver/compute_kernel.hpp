// One compute kernel: its pipeline and the layout of its bind group (set 0,
// storage buffers at bindings 0..n-1), made from embedded SPIR-V.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "gpu_context.hpp"

namespace korvel::gpu {

struct KernelCode {
  std::string name;  // the kernel's name, for error texts
  std::span<const std::uint32_t> spirv;
  std::uint32_t storageBuffers;  // bindings 0 .. storageBuffers-1 of group 0
};

class ComputeKernel {
 public:
  ComputeKernel(const GpuDevice& device, const KernelCode& code);
  ~ComputeKernel();
  ComputeKernel(const ComputeKernel&) = delete;
  ComputeKernel& operator=(const ComputeKernel&) = delete;

  VkPipeline pipeline() const { return pipeline_; }
  VkPipelineLayout layout() const { return layout_; }
  VkDescriptorSetLayout setLayout() const { return setLayout_; }
  std::uint32_t storageBuffers() const { return storageBuffers_; }

 private:
  void release();

  const GpuDevice& device_;
  std::uint32_t storageBuffers_;
  VkDescriptorSetLayout setLayout_ = VK_NULL_HANDLE;
  VkPipelineLayout layout_ = VK_NULL_HANDLE;
  VkPipeline pipeline_ = VK_NULL_HANDLE;
};

}  // namespace korvel::gpu
