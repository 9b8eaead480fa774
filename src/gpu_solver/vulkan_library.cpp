#include "vulkan_library.hpp"

#include <dlfcn.h>

namespace korvel::gpu {

void VulkanLibrary::Closer::operator()(void* handle) const {
  if (handle) dlclose(handle);
}

std::optional<VulkanLibrary> VulkanLibrary::open() {
  std::unique_ptr<void, Closer> handle(dlopen("libvulkan.so.1", RTLD_NOW | RTLD_LOCAL));
  if (!handle) return std::nullopt;
  GlobalFunctions functions;
  functions.vkGetInstanceProcAddr =
      reinterpret_cast<PFN_vkGetInstanceProcAddr>(dlsym(handle.get(), "vkGetInstanceProcAddr"));
  if (!functions.vkGetInstanceProcAddr) return std::nullopt;
#define KORVEL_VK_LOAD_GLOBAL(name) \
  functions.name = reinterpret_cast<PFN_##name>(functions.vkGetInstanceProcAddr(nullptr, #name));
  KORVEL_VK_GLOBAL_FUNCTIONS(KORVEL_VK_LOAD_GLOBAL)
#undef KORVEL_VK_LOAD_GLOBAL
  if (!functions.vkCreateInstance) return std::nullopt;
  return VulkanLibrary(std::move(handle), functions);
}

}  // namespace korvel::gpu
