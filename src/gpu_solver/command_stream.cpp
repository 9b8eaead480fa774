#include "command_stream.hpp"

#include <cstdint>

#include "gpu_failure.hpp"

namespace korvel::gpu {

CommandStream::CommandStream(const GpuDevice& device) : device_(device) {
  const auto& fn = device_.fn();
  VkDevice handle = device_.handle();
  const char* step = "Failed to create command encoder";
  VkCommandPoolCreateInfo poolInfo{};
  poolInfo.sType = VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO;
  poolInfo.flags = VK_COMMAND_POOL_CREATE_RESET_COMMAND_BUFFER_BIT;
  poolInfo.queueFamilyIndex = device_.adapter().queueFamily;
  checkVk(fn.vkCreateCommandPool(handle, &poolInfo, device_.allocator(), &pool_), step);
  device_.noteCreated();
  try {
    VkCommandBufferAllocateInfo allocation{};
    allocation.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO;
    allocation.commandPool = pool_;
    allocation.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
    allocation.commandBufferCount = 1;
    checkVk(fn.vkAllocateCommandBuffers(handle, &allocation, &commands_), step);
    VkFenceCreateInfo fenceInfo{};
    fenceInfo.sType = VK_STRUCTURE_TYPE_FENCE_CREATE_INFO;
    checkVk(fn.vkCreateFence(handle, &fenceInfo, device_.allocator(), &fence_), step);
    device_.noteCreated();
  } catch (...) {
    fn.vkDestroyCommandPool(handle, pool_, device_.allocator());
    device_.noteDestroyed();
    throw;
  }
}

CommandStream::~CommandStream() {
  const auto& fn = device_.fn();
  VkDevice handle = device_.handle();
  fn.vkDeviceWaitIdle(handle);
  fn.vkDestroyFence(handle, fence_, device_.allocator());
  device_.noteDestroyed();
  // Destroying the pool frees its command buffer.
  fn.vkDestroyCommandPool(handle, pool_, device_.allocator());
  device_.noteDestroyed();
}

void CommandStream::begin() {
  const auto& fn = device_.fn();
  checkVk(fn.vkResetCommandBuffer(commands_, 0), "Failed to create command encoder");
  VkCommandBufferBeginInfo info{};
  info.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO;
  info.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
  checkVk(fn.vkBeginCommandBuffer(commands_, &info), "Failed to create command encoder");
  // Earlier submissions (uploads, copies to the read-back buffers) come first.
  barrier(VK_PIPELINE_STAGE_TRANSFER_BIT | VK_PIPELINE_STAGE_COMPUTE_SHADER_BIT,
          VK_ACCESS_TRANSFER_WRITE_BIT | VK_ACCESS_SHADER_WRITE_BIT,
          VK_PIPELINE_STAGE_TRANSFER_BIT | VK_PIPELINE_STAGE_COMPUTE_SHADER_BIT,
          VK_ACCESS_TRANSFER_READ_BIT | VK_ACCESS_TRANSFER_WRITE_BIT | VK_ACCESS_SHADER_READ_BIT |
              VK_ACCESS_SHADER_WRITE_BIT);
  pendingTransfer_ = false;
}

void CommandStream::barrier(VkPipelineStageFlags from, VkAccessFlags written, VkPipelineStageFlags to,
                            VkAccessFlags read) {
  VkMemoryBarrier memory{};
  memory.sType = VK_STRUCTURE_TYPE_MEMORY_BARRIER;
  memory.srcAccessMask = written;
  memory.dstAccessMask = read;
  device_.fn().vkCmdPipelineBarrier(commands_, from, to, 0, 1, &memory, 0, nullptr, 0, nullptr);
}

void CommandStream::dispatch(const ComputeKernel& kernel, VkDescriptorSet group, std::uint32_t groups) {
  const auto& fn = device_.fn();
  if (pendingTransfer_) {
    barrier(VK_PIPELINE_STAGE_TRANSFER_BIT, VK_ACCESS_TRANSFER_WRITE_BIT,
            VK_PIPELINE_STAGE_COMPUTE_SHADER_BIT, VK_ACCESS_SHADER_READ_BIT | VK_ACCESS_SHADER_WRITE_BIT);
    pendingTransfer_ = false;
  }
  fn.vkCmdBindPipeline(commands_, VK_PIPELINE_BIND_POINT_COMPUTE, kernel.pipeline());
  fn.vkCmdBindDescriptorSets(commands_, VK_PIPELINE_BIND_POINT_COMPUTE, kernel.layout(), 0, 1, &group, 0,
                             nullptr);
  fn.vkCmdDispatch(commands_, groups, 1, 1);
  barrier(VK_PIPELINE_STAGE_COMPUTE_SHADER_BIT, VK_ACCESS_SHADER_WRITE_BIT,
          VK_PIPELINE_STAGE_COMPUTE_SHADER_BIT | VK_PIPELINE_STAGE_TRANSFER_BIT,
          VK_ACCESS_SHADER_READ_BIT | VK_ACCESS_SHADER_WRITE_BIT | VK_ACCESS_TRANSFER_READ_BIT);
}

void CommandStream::copy(const DeviceBuffer& from, const DeviceBuffer& to, VkDeviceSize bytes) {
  VkBufferCopy region{0, 0, bytes};
  device_.fn().vkCmdCopyBuffer(commands_, from.handle(), to.handle(), 1, &region);
  pendingTransfer_ = true;
}

void CommandStream::fillZero(const DeviceBuffer& buffer) {
  device_.fn().vkCmdFillBuffer(commands_, buffer.handle(), 0, VK_WHOLE_SIZE, 0);
  pendingTransfer_ = true;
}

void CommandStream::submitAndWait() {
  const auto& fn = device_.fn();
  // What the copies wrote must be visible to the host once the fence signals.
  barrier(VK_PIPELINE_STAGE_TRANSFER_BIT | VK_PIPELINE_STAGE_COMPUTE_SHADER_BIT,
          VK_ACCESS_TRANSFER_WRITE_BIT | VK_ACCESS_SHADER_WRITE_BIT, VK_PIPELINE_STAGE_HOST_BIT,
          VK_ACCESS_HOST_READ_BIT);
  checkVk(fn.vkEndCommandBuffer(commands_), "Failed to finish command encoder");
  checkVk(fn.vkResetFences(device_.handle(), 1, &fence_), "Failed to submit GPU work");
  VkSubmitInfo submit{};
  submit.sType = VK_STRUCTURE_TYPE_SUBMIT_INFO;
  submit.commandBufferCount = 1;
  submit.pCommandBuffers = &commands_;
  checkVk(fn.vkQueueSubmit(device_.queue(), 1, &submit, fence_), "Failed to submit GPU work");
  if (fn.vkWaitForFences(device_.handle(), 1, &fence_, VK_TRUE, UINT64_MAX) != VK_SUCCESS) {
    throw GpuFailure("GPU readback channel closed");
  }
}

}  // namespace korvel::gpu
