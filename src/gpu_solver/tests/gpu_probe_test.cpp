#include <gtest/gtest.h>

#include "gpu_solver.hpp"

namespace korvel::gpu {
namespace {

TEST(CheckGpu, NamesTheVulkanDevice) {
  const GpuProbeResult probe = checkGpu();
  ASSERT_TRUE(probe.ok) << probe.error;
  EXPECT_TRUE(probe.value.ends_with(" (Vulkan)")) << probe.value;
  EXPECT_GT(probe.value.size(), std::string(" (Vulkan)").size());
}

}  // namespace
}  // namespace korvel::gpu
