#include <gtest/gtest.h>

#include "gpu_solver.hpp"

namespace korvel::gpu {
namespace {

TEST(CheckGpu, NamesTheVulkanDevice) {
  const GpuProbeResult probe = check_gpu();
  ASSERT_TRUE(probe.ok) << probe.error;
  EXPECT_TRUE(probe.name.ends_with(" (Vulkan)")) << probe.name;
  EXPECT_GT(probe.name.size(), std::string(" (Vulkan)").size());
}

}  // namespace
}  // namespace korvel::gpu
