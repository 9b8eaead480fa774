// Waits in the host's tests, each with a limit: a regression fails the test
// instead of hanging the run.
#pragma once

#include <chrono>
#include <thread>

namespace korvel::host::testing {

// Polls `done` until it holds or `limit` has passed; answers whether it held.
template <class Condition>
bool waitUntil(Condition done, std::chrono::milliseconds limit = std::chrono::seconds(60)) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

}  // namespace korvel::host::testing
