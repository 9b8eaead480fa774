#include "gpu_harness.hpp"

#include <unistd.h>

#include <fstream>

namespace korvel::gpu::testing {

namespace {

std::optional<std::string> readEnv(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::optional<std::string>(value) : std::nullopt;
}

void restoreEnv(const char* name, const std::optional<std::string>& value) {
  if (value) {
    setenv(name, value->c_str(), 1);
  } else {
    unsetenv(name);
  }
}

}  // namespace

NoVulkanDriver::NoVulkanDriver()
    : emptyList_("/tmp/korvel-no-vulkan-driver-" + std::to_string(getpid()) + ".json"),
      savedIcd_(readEnv("VK_ICD_FILENAMES")),
      savedDrivers_(readEnv("VK_DRIVER_FILES")) {
  std::ofstream(emptyList_).flush();
  setenv("VK_ICD_FILENAMES", emptyList_.c_str(), 1);
  setenv("VK_DRIVER_FILES", emptyList_.c_str(), 1);
}

NoVulkanDriver::~NoVulkanDriver() {
  restoreEnv("VK_ICD_FILENAMES", savedIcd_);
  restoreEnv("VK_DRIVER_FILES", savedDrivers_);
  std::remove(emptyList_.c_str());
}

}  // namespace korvel::gpu::testing
