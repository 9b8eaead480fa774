// Vulkan drivers keep some memory for the life of the process: lavapipe, for
// one, allocates it once (under pthread_once) and holds it in its own globals.
// Every solve closes the loader, which closes the driver; its globals are
// unmapped, and LeakSanitizer, at exit, reports the memory they held as leaked
// by a module that no longer exists. The GPU tests therefore keep every module
// that the loader brings in loaded for the whole process, as a program that
// never closes its driver would: the driver's memory stays reachable through
// the driver's globals, while memory our own code fails to free is still
// unreachable and still reported.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <link.h>
#include <vulkan/vulkan.h>

#include <set>
#include <string>

namespace korvel::gpu::testing {
namespace {

std::set<std::string> loadedModules() {
  std::set<std::string> names;
  dl_iterate_phdr(
      [](dl_phdr_info* info, std::size_t, void* out) {
        if (info->dlpi_name && *info->dlpi_name)
          static_cast<std::set<std::string>*>(out)->insert(info->dlpi_name);
        return 0;
      },
      &names);
  return names;
}

// Opens the loader, lets it load the drivers by listing the devices, and marks
// each module that came in with them as never to be unloaded.
void pinVulkanDrivers() {
  const std::set<std::string> before = loadedModules();
  void* loader = dlopen("libvulkan.so.1", RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  if (!loader) return;  // no loader: the GPU tests say so themselves
  const auto getProc = reinterpret_cast<PFN_vkGetInstanceProcAddr>(dlsym(loader, "vkGetInstanceProcAddr"));
  const auto create =
      getProc ? reinterpret_cast<PFN_vkCreateInstance>(getProc(nullptr, "vkCreateInstance")) : nullptr;
  VkInstance instance = VK_NULL_HANDLE;
  VkInstanceCreateInfo info{};
  info.sType = VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO;
  if (!create || create(&info, nullptr, &instance) != VK_SUCCESS) return;
  const auto enumerate =
      reinterpret_cast<PFN_vkEnumeratePhysicalDevices>(getProc(instance, "vkEnumeratePhysicalDevices"));
  std::uint32_t count = 0;
  if (enumerate) enumerate(instance, &count, nullptr);
  for (const std::string& name : loadedModules()) {
    if (!before.contains(name)) dlopen(name.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
  }
  const auto destroy = reinterpret_cast<PFN_vkDestroyInstance>(getProc(instance, "vkDestroyInstance"));
  if (destroy) destroy(instance, nullptr);
}

class PinnedVulkanDrivers : public ::testing::Environment {
 public:
  void SetUp() override { pinVulkanDrivers(); }
};

[[maybe_unused]] ::testing::Environment* const kPinned =
    ::testing::AddGlobalTestEnvironment(new PinnedVulkanDrivers);

}  // namespace
}  // namespace korvel::gpu::testing
