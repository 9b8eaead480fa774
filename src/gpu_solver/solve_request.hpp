// What a GPU solve is asked to do, its defaults, and the checks that refuse a
// request before any GPU work: a request that would read past its lists or
// exceed what the device can hold gets a text saying what is wrong.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "korvel/engine/linear_algebra/solver_constants.hpp"
#include "korvel/gpu_limits.hpp"
#include "vulkan_functions.hpp"

namespace korvel::gpu {

inline constexpr std::uint64_t kMaxStoredEntries = kGpuMaxStoredEntries;
inline constexpr std::uint64_t kMaxUnknowns = kGpuMaxUnknowns;
// Far more iterations than any conduction system here converges in; beyond it
// a request is a mistake, not a wish for a longer solve.
inline constexpr std::uint64_t kMaxIterationCap = engine::kMaxIterationLimit;
inline constexpr double kDefaultTolerance = 1e-10;

struct SolveRequest {
  std::span<const double> values;
  std::span<const std::uint32_t> colIdx;
  std::span<const std::uint32_t> rowPtr;
  std::span<const double> rhs;
  std::uint64_t n = 0;
  std::uint64_t maxIter = 0;
  double tolerance = 0;

  // maxIter 0 means 2·n + 1000.
  std::uint64_t iterationCap() const { return maxIter == 0 ? 2 * n + 1000 : maxIter; }
  // 0 means 1e-10; anything else but a positive number below 1 is refused.
  double effectiveTolerance() const { return tolerance > 0 ? tolerance : kDefaultTolerance; }
};

// What is wrong with the request, or nothing. Call only for n > 0.
std::optional<std::string> findRequestProblem(const SolveRequest& request);

// Which limit of the device the system exceeds, or nothing.
std::optional<std::string> findDeviceLimitProblem(const SolveRequest& request,
                                                  const VkPhysicalDeviceLimits& limits);

}  // namespace korvel::gpu
