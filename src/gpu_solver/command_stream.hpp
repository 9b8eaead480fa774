// Records work into one command buffer, submits it to the device's queue and
// waits for it: the solver's only way of running anything on the GPU.
#pragma once

#include <cstdint>

#include "compute_kernel.hpp"
#include "device_buffer.hpp"

namespace korvel::gpu {

class CommandStream {
 public:
  explicit CommandStream(const GpuDevice& device);
  // Waits for anything still running before the objects it uses go away.
  ~CommandStream();
  CommandStream(const CommandStream&) = delete;
  CommandStream& operator=(const CommandStream&) = delete;

  // Starts a new recording; everything before it is visible to what follows.
  void begin();
  // One compute pass: pipeline, bind group 0, `groups` workgroups along x,
  // then a barrier so that the next pass sees its writes.
  void dispatch(const ComputeKernel& kernel, VkDescriptorSet group, std::uint32_t groups);
  void copy(const DeviceBuffer& from, const DeviceBuffer& to, VkDeviceSize bytes);
  void fillZero(const DeviceBuffer& buffer);
  // Ends the recording, submits it and blocks until the GPU has finished.
  // A lost device (or any failed wait) is "GPU readback channel closed": the
  // results the host waits for will never come.
  void submitAndWait();

 private:
  void barrier(VkPipelineStageFlags from, VkAccessFlags written, VkPipelineStageFlags to, VkAccessFlags read);

  const GpuDevice& device_;
  VkCommandPool pool_ = VK_NULL_HANDLE;
  VkCommandBuffer commands_ = VK_NULL_HANDLE;
  VkFence fence_ = VK_NULL_HANDLE;
  bool pendingTransfer_ = false;
};

}  // namespace korvel::gpu
