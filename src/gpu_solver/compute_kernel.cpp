#include "compute_kernel.hpp"

#include <vector>

#include "gpu_failure.hpp"

namespace korvel::gpu {

ComputeKernel::ComputeKernel(const GpuDevice& device, const KernelCode& code)
    : device_(device), storageBuffers_(code.storageBuffers) {
  const auto& fn = device_.fn();
  VkDevice handle = device_.handle();
  const std::string step = "Failed to create compute pipeline " + code.name;
  try {
    std::vector<VkDescriptorSetLayoutBinding> bindings(storageBuffers_);
    for (std::uint32_t i = 0; i < storageBuffers_; ++i) {
      bindings[i].binding = i;
      bindings[i].descriptorType = VK_DESCRIPTOR_TYPE_STORAGE_BUFFER;
      bindings[i].descriptorCount = 1;
      bindings[i].stageFlags = VK_SHADER_STAGE_COMPUTE_BIT;
    }
    VkDescriptorSetLayoutCreateInfo setInfo{};
    setInfo.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_CREATE_INFO;
    setInfo.bindingCount = storageBuffers_;
    setInfo.pBindings = bindings.data();
    checkVk(fn.vkCreateDescriptorSetLayout(handle, &setInfo, device_.allocator(), &setLayout_), step);
    device_.noteCreated();

    VkPipelineLayoutCreateInfo layoutInfo{};
    layoutInfo.sType = VK_STRUCTURE_TYPE_PIPELINE_LAYOUT_CREATE_INFO;
    layoutInfo.setLayoutCount = 1;
    layoutInfo.pSetLayouts = &setLayout_;
    checkVk(fn.vkCreatePipelineLayout(handle, &layoutInfo, device_.allocator(), &layout_), step);
    device_.noteCreated();

    VkShaderModuleCreateInfo moduleInfo{};
    moduleInfo.sType = VK_STRUCTURE_TYPE_SHADER_MODULE_CREATE_INFO;
    moduleInfo.codeSize = code.spirv.size_bytes();
    moduleInfo.pCode = code.spirv.data();
    VkShaderModule module = VK_NULL_HANDLE;
    checkVk(fn.vkCreateShaderModule(handle, &moduleInfo, device_.allocator(), &module),
            "Failed to create shader module " + code.name);
    device_.noteCreated();

    VkComputePipelineCreateInfo pipelineInfo{};
    pipelineInfo.sType = VK_STRUCTURE_TYPE_COMPUTE_PIPELINE_CREATE_INFO;
    pipelineInfo.stage.sType = VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO;
    pipelineInfo.stage.stage = VK_SHADER_STAGE_COMPUTE_BIT;
    pipelineInfo.stage.module = module;
    pipelineInfo.stage.pName = "main";
    pipelineInfo.layout = layout_;
    VkResult made = fn.vkCreateComputePipelines(handle, VK_NULL_HANDLE, 1, &pipelineInfo, device_.allocator(),
                                                &pipeline_);
    // The pipeline keeps what it needs of the module.
    fn.vkDestroyShaderModule(handle, module, device_.allocator());
    device_.noteDestroyed();
    if (made != VK_SUCCESS) pipeline_ = VK_NULL_HANDLE;
    checkVk(made, step);
    device_.noteCreated();
  } catch (...) {
    release();
    throw;
  }
}

ComputeKernel::~ComputeKernel() {
  release();
}

void ComputeKernel::release() {
  const auto& fn = device_.fn();
  VkDevice handle = device_.handle();
  if (pipeline_ != VK_NULL_HANDLE) {
    fn.vkDestroyPipeline(handle, pipeline_, device_.allocator());
    device_.noteDestroyed();
    pipeline_ = VK_NULL_HANDLE;
  }
  if (layout_ != VK_NULL_HANDLE) {
    fn.vkDestroyPipelineLayout(handle, layout_, device_.allocator());
    device_.noteDestroyed();
    layout_ = VK_NULL_HANDLE;
  }
  if (setLayout_ != VK_NULL_HANDLE) {
    fn.vkDestroyDescriptorSetLayout(handle, setLayout_, device_.allocator());
    device_.noteDestroyed();
    setLayout_ = VK_NULL_HANDLE;
  }
}

}  // namespace korvel::gpu
