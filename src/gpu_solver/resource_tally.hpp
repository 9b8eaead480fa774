// Counts the Vulkan objects one solve created and has not yet destroyed; a
// solve that releases everything leaves the count at zero. (Host memory the
// driver holds is LeakSanitizer's to watch: lavapipe mishandles allocation
// callbacks, freeing stack buffers through them.)
#pragma once

#include <atomic>
#include <cstdint>

namespace korvel::gpu {

class ResourceTally {
 public:
  void created() { ++live_, ++created_; }
  void destroyed() { --live_; }

  std::int64_t liveObjects() const { return live_; }
  std::int64_t createdObjects() const { return created_; }

 private:
  std::atomic<std::int64_t> live_{0};
  std::atomic<std::int64_t> created_{0};
};

}  // namespace korvel::gpu
