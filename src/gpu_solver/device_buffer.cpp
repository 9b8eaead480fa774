#include "device_buffer.hpp"

#include <cstring>
#include <optional>

#include "gpu_failure.hpp"

namespace korvel::gpu {

namespace {

std::optional<std::uint32_t> findMemoryType(const VkPhysicalDeviceMemoryProperties& memory,
                                            std::uint32_t allowed, VkMemoryPropertyFlags required) {
  for (std::uint32_t i = 0; i < memory.memoryTypeCount; ++i) {
    if ((allowed & (1u << i)) && (memory.memoryTypes[i].propertyFlags & required) == required) return i;
  }
  return std::nullopt;
}

std::optional<std::uint32_t> chooseMemoryType(const VkPhysicalDeviceMemoryProperties& memory,
                                              std::uint32_t allowed, BufferPlace place) {
  constexpr VkMemoryPropertyFlags kVisible = VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT;
  constexpr VkMemoryPropertyFlags kCoherent = kVisible | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT;
  switch (place) {
    case BufferPlace::Device: {
      auto local = findMemoryType(memory, allowed, VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT);
      return local ? local : findMemoryType(memory, allowed, 0);
    }
    case BufferPlace::Readback: {
      auto cached = findMemoryType(memory, allowed, kVisible | VK_MEMORY_PROPERTY_HOST_CACHED_BIT);
      return cached ? cached : findMemoryType(memory, allowed, kVisible);
    }
    case BufferPlace::Staging: return findMemoryType(memory, allowed, kCoherent);
  }
  return std::nullopt;
}

}  // namespace

DeviceBuffer::DeviceBuffer(const GpuDevice& device, VkDeviceSize size, VkBufferUsageFlags usage,
                           BufferPlace place, std::string name)
    : device_(device), size_(size == 0 ? 8 : size), name_(std::move(name)) {
  const std::string step = "Failed to create " + name_ + " buffer";
  VkBufferCreateInfo info{};
  info.sType = VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO;
  info.size = size_;
  info.usage = usage;
  info.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
  checkVk(device_.fn().vkCreateBuffer(device_.handle(), &info, device_.allocator(), &buffer_), step);
  device_.noteCreated();

  // From here on a failure must release the buffer: the destructor will not run.
  try {
    VkMemoryRequirements needs{};
    device_.fn().vkGetBufferMemoryRequirements(device_.handle(), buffer_, &needs);
    auto type = chooseMemoryType(device_.adapter().memory, needs.memoryTypeBits, place);
    if (!type) throw GpuFailure(step + ": no suitable memory type");
    memoryFlags_ = device_.adapter().memory.memoryTypes[*type].propertyFlags;
    VkMemoryAllocateInfo allocation{};
    allocation.sType = VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO;
    allocation.allocationSize = needs.size;
    allocation.memoryTypeIndex = *type;
    checkVk(device_.fn().vkAllocateMemory(device_.handle(), &allocation, device_.allocator(), &memory_),
            step);
    device_.noteCreated();
    checkVk(device_.fn().vkBindBufferMemory(device_.handle(), buffer_, memory_, 0), step);
  } catch (...) {
    if (memory_ != VK_NULL_HANDLE) {
      device_.fn().vkFreeMemory(device_.handle(), memory_, device_.allocator());
      device_.noteDestroyed();
    }
    device_.fn().vkDestroyBuffer(device_.handle(), buffer_, device_.allocator());
    device_.noteDestroyed();
    throw;
  }
}

DeviceBuffer::~DeviceBuffer() {
  device_.fn().vkDestroyBuffer(device_.handle(), buffer_, device_.allocator());
  device_.noteDestroyed();
  device_.fn().vkFreeMemory(device_.handle(), memory_, device_.allocator());
  device_.noteDestroyed();
}

bool DeviceBuffer::hostWritable() const {
  constexpr VkMemoryPropertyFlags kCoherent =
      VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT;
  return (memoryFlags_ & kCoherent) == kCoherent;
}

void DeviceBuffer::write(std::span<const std::byte> bytes) {
  if (bytes.size() > size_ || !hostWritable()) throw GpuFailure("Failed to fill " + name_ + " buffer");
  if (bytes.empty()) return;
  void* mapped = nullptr;
  checkVk(device_.fn().vkMapMemory(device_.handle(), memory_, 0, VK_WHOLE_SIZE, 0, &mapped),
          "Failed to map " + name_ + " buffer");
  std::memcpy(mapped, bytes.data(), bytes.size());
  device_.fn().vkUnmapMemory(device_.handle(), memory_);
}

DeviceBuffer::ReadMapping::ReadMapping(const DeviceBuffer& buffer) : buffer_(buffer) {
  const auto& fn = buffer_.device_.fn();
  VkDevice device = buffer_.device_.handle();
  void* mapped = nullptr;
  checkVk(fn.vkMapMemory(device, buffer_.memory_, 0, VK_WHOLE_SIZE, 0, &mapped),
          "Failed to map " + buffer_.name_ + " buffer");
  if (!(buffer_.memoryFlags_ & VK_MEMORY_PROPERTY_HOST_COHERENT_BIT)) {
    VkMappedMemoryRange range{};
    range.sType = VK_STRUCTURE_TYPE_MAPPED_MEMORY_RANGE;
    range.memory = buffer_.memory_;
    range.size = VK_WHOLE_SIZE;
    VkResult invalidated = fn.vkInvalidateMappedMemoryRanges(device, 1, &range);
    if (invalidated != VK_SUCCESS) {
      fn.vkUnmapMemory(device, buffer_.memory_);
      checkVk(invalidated, "Failed to map " + buffer_.name_ + " buffer");
    }
  }
  bytes_ = std::span<const std::byte>(static_cast<const std::byte*>(mapped), buffer_.size_);
}

DeviceBuffer::ReadMapping::~ReadMapping() {
  buffer_.device_.fn().vkUnmapMemory(buffer_.device_.handle(), buffer_.memory_);
}

}  // namespace korvel::gpu
