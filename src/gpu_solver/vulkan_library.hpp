// The Vulkan loader, opened with dlopen for the length of one call and closed
// again afterwards; a machine without libvulkan gets no library, not a crash.
#pragma once

#include <memory>
#include <optional>

#include "vulkan_functions.hpp"

namespace korvel::gpu {

class VulkanLibrary {
 public:
  // The loader's global entry points, or nothing when the loader is missing.
  static std::optional<VulkanLibrary> open();

  const GlobalFunctions& functions() const { return functions_; }

 private:
  struct Closer {
    void operator()(void* handle) const;
  };
  VulkanLibrary(std::unique_ptr<void, Closer> handle, GlobalFunctions functions)
      : handle_(std::move(handle)), functions_(functions) {}

  std::unique_ptr<void, Closer> handle_;
  GlobalFunctions functions_;
};

}  // namespace korvel::gpu
