#include "app_context.hpp"

#include <pthread.h>

#include <cstring>

namespace korvel::host {

std::unique_ptr<AppContext> buildAppContext(std::span<const AssetRecord> records) {
  return std::unique_ptr<AppContext>(new AppContext{appConfig(), GrantTable{}, AssetTable{records}});
}

namespace {

void* contextThreadMain(void* arg) {
  ::pthread_setname_np(::pthread_self(), "korvel-context");
  (*static_cast<const std::function<void()>*>(arg))();
  return nullptr;
}

}  // namespace

std::optional<std::string> runOnContextThread(const std::function<void()>& work) {
  pthread_attr_t attributes;
  if (const int error = ::pthread_attr_init(&attributes); error != 0)
    return std::string(std::strerror(error));
  int error = ::pthread_attr_setstacksize(&attributes, kContextThreadStack);
  pthread_t thread{};
  if (error == 0) {
    error = ::pthread_create(&thread, &attributes, contextThreadMain,
                             const_cast<void*>(static_cast<const void*>(&work)));
  }
  ::pthread_attr_destroy(&attributes);
  if (error != 0) return std::string(std::strerror(error));
  ::pthread_join(thread, nullptr);
  return std::nullopt;
}

}  // namespace korvel::host
