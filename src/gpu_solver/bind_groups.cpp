#include "bind_groups.hpp"

#include <vector>

#include "gpu_failure.hpp"

namespace korvel::gpu {

BindGroupPool::BindGroupPool(const GpuDevice& device, std::uint32_t maxGroups, std::uint32_t maxBuffers)
    : device_(device) {
  VkDescriptorPoolSize size{};
  size.type = VK_DESCRIPTOR_TYPE_STORAGE_BUFFER;
  size.descriptorCount = maxBuffers;
  VkDescriptorPoolCreateInfo info{};
  info.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_POOL_CREATE_INFO;
  info.maxSets = maxGroups;
  info.poolSizeCount = 1;
  info.pPoolSizes = &size;
  checkVk(device_.fn().vkCreateDescriptorPool(device_.handle(), &info, device_.allocator(), &pool_),
          "Failed to create bind groups");
  device_.noteCreated();
}

BindGroupPool::~BindGroupPool() {
  // Destroying the pool frees every set drawn from it.
  device_.fn().vkDestroyDescriptorPool(device_.handle(), pool_, device_.allocator());
  device_.noteDestroyed();
}

VkDescriptorSet BindGroupPool::bind(const ComputeKernel& kernel,
                                    std::initializer_list<const DeviceBuffer*> buffers) {
  if (buffers.size() != kernel.storageBuffers())
    throw GpuFailure("Failed to create bind groups: binding count");
  VkDescriptorSetLayout layout = kernel.setLayout();
  VkDescriptorSetAllocateInfo allocation{};
  allocation.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_SET_ALLOCATE_INFO;
  allocation.descriptorPool = pool_;
  allocation.descriptorSetCount = 1;
  allocation.pSetLayouts = &layout;
  VkDescriptorSet set = VK_NULL_HANDLE;
  checkVk(device_.fn().vkAllocateDescriptorSets(device_.handle(), &allocation, &set),
          "Failed to create bind groups");

  std::vector<VkDescriptorBufferInfo> infos;
  infos.reserve(buffers.size());
  for (const DeviceBuffer* buffer : buffers) infos.push_back({buffer->handle(), 0, VK_WHOLE_SIZE});
  std::vector<VkWriteDescriptorSet> writes(infos.size());
  for (std::size_t i = 0; i < infos.size(); ++i) {
    writes[i].sType = VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET;
    writes[i].dstSet = set;
    writes[i].dstBinding = static_cast<std::uint32_t>(i);
    writes[i].descriptorCount = 1;
    writes[i].descriptorType = VK_DESCRIPTOR_TYPE_STORAGE_BUFFER;
    writes[i].pBufferInfo = &infos[i];
  }
  device_.fn().vkUpdateDescriptorSets(device_.handle(), static_cast<std::uint32_t>(writes.size()),
                                      writes.data(), 0, nullptr);
  return set;
}

}  // namespace korvel::gpu
