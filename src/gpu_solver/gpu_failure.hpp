// Failures inside the solver travel as GpuFailure exceptions so that every GPU
// object already created is released by its owner while the stack unwinds; the
// public entry points catch them and hand back the text.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

#include "vulkan_functions.hpp"

namespace korvel::gpu {

class GpuFailure : public std::runtime_error {
 public:
  explicit GpuFailure(const std::string& text) : std::runtime_error(text) {}
};

// The Vulkan name of a result code ("VK_ERROR_DEVICE_LOST"), for error texts.
std::string_view vkResultName(VkResult result);

// Throws GpuFailure(step + ": " + the result's name) unless result is VK_SUCCESS.
void checkVk(VkResult result, std::string_view step);

}  // namespace korvel::gpu
