// One Vulkan buffer with its own memory, released with it.
#pragma once

#include <cstddef>
#include <span>
#include <string>

#include "gpu_context.hpp"

namespace korvel::gpu {

enum class BufferPlace {
  Device,    // storage the kernels work on: device-local memory where there is some
  Readback,  // host-visible memory the host maps to read results
  Staging,   // host-visible, coherent memory that feeds device-local buffers
};

class DeviceBuffer {
 public:
  // `name` appears in error texts ("Failed to map <name> buffer: ...").
  // Vulkan has no empty buffers: a size of 0 allocates 8 bytes.
  DeviceBuffer(const GpuDevice& device, VkDeviceSize size, VkBufferUsageFlags usage, BufferPlace place,
               std::string name);
  ~DeviceBuffer();
  DeviceBuffer(const DeviceBuffer&) = delete;
  DeviceBuffer& operator=(const DeviceBuffer&) = delete;

  VkBuffer handle() const { return buffer_; }
  VkDeviceSize size() const { return size_; }
  const std::string& name() const { return name_; }
  // True when the host can write it directly (host-visible and coherent).
  bool hostWritable() const;

  // Copies bytes to offset 0 of a host-writable buffer.
  void write(std::span<const std::byte> bytes);

  // A read mapping of the whole buffer, unmapped when it goes out of scope.
  class ReadMapping {
   public:
    ReadMapping(const DeviceBuffer& buffer);
    ~ReadMapping();
    ReadMapping(const ReadMapping&) = delete;
    ReadMapping& operator=(const ReadMapping&) = delete;
    std::span<const std::byte> bytes() const { return bytes_; }

   private:
    const DeviceBuffer& buffer_;
    std::span<const std::byte> bytes_;
  };

 private:
  const GpuDevice& device_;
  VkDeviceSize size_;
  std::string name_;
  VkBuffer buffer_ = VK_NULL_HANDLE;
  VkDeviceMemory memory_ = VK_NULL_HANDLE;
  VkMemoryPropertyFlags memoryFlags_ = 0;
};

}  // namespace korvel::gpu
