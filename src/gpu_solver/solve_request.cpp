#include "solve_request.hpp"

#include <cmath>
#include <cstdio>
#include <limits>

namespace korvel::gpu {

namespace {

const std::string kPrefix = "Invalid GPU solve request: ";

std::string count(std::uint64_t value) {
  return std::to_string(value);
}

// Numbers the GPU cannot carry: double-single values live in the float range.
std::optional<std::size_t> firstUnrepresentable(std::span<const double> numbers) {
  constexpr double kLargest = std::numeric_limits<float>::max();
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    if (!std::isfinite(numbers[i]) || std::fabs(numbers[i]) > kLargest) return i;
  }
  return std::nullopt;
}

std::string number(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
  char text[32];
  std::snprintf(text, sizeof text, "%.17g", value);
  return text;
}

}  // namespace

std::optional<std::string> findRequestProblem(const SolveRequest& r) {
  if (r.n > kMaxUnknowns) {
    return kPrefix + count(r.n) + " unknowns exceed the GPU limit of " + count(kMaxUnknowns);
  }
  if (r.rowPtr.size() != r.n + 1) {
    return kPrefix + "rowPtr has " + count(r.rowPtr.size()) + " entries, expected n + 1 = " + count(r.n + 1);
  }
  if (r.rowPtr[0] != 0) return kPrefix + "rowPtr must start at 0";
  for (std::size_t i = 1; i < r.rowPtr.size(); ++i) {
    if (r.rowPtr[i] < r.rowPtr[i - 1]) return kPrefix + "rowPtr decreases at entry " + count(i);
  }
  const std::uint64_t stored = r.rowPtr[r.n];
  if (stored > kMaxStoredEntries) {
    return kPrefix + count(stored) + " stored entries exceed the GPU limit of " + count(kMaxStoredEntries);
  }
  if (r.values.size() != stored) {
    return kPrefix + "values has " + count(r.values.size()) +
           " entries, expected rowPtr[n] = " + count(stored);
  }
  if (r.colIdx.size() != stored) {
    return kPrefix + "colIdx has " + count(r.colIdx.size()) +
           " entries, expected rowPtr[n] = " + count(stored);
  }
  if (r.rhs.size() != r.n) {
    return kPrefix + "rhs has " + count(r.rhs.size()) + " entries, expected n = " + count(r.n);
  }
  for (std::size_t j = 0; j < r.colIdx.size(); ++j) {
    if (r.colIdx[j] >= r.n) {
      return kPrefix + "column index " + count(r.colIdx[j]) + " at entry " + count(j) +
             " is not below n = " + count(r.n);
    }
  }
  if (auto bad = firstUnrepresentable(r.values)) {
    return kPrefix + "matrix value at entry " + count(*bad) + " is not a finite 32-bit-range number";
  }
  if (auto bad = firstUnrepresentable(r.rhs)) {
    return kPrefix + "right-hand side at entry " + count(*bad) + " is not a finite 32-bit-range number";
  }
  // A bound the start vector already meets would hand back x = 0 as the answer.
  if (r.tolerance != 0 && !(r.tolerance > 0 && r.tolerance < 1)) {
    return kPrefix + "the convergence tolerance " + number(r.tolerance) +
           " cannot be used: give a positive number below 1, such as 1e-10";
  }
  if (r.iterationCap() > kMaxIterationCap) {
    return kPrefix + "iteration cap " + count(r.iterationCap()) + " exceeds the limit of " +
           count(kMaxIterationCap);
  }
  return std::nullopt;
}

std::optional<std::string> findDeviceLimitProblem(const SolveRequest& r,
                                                  const VkPhysicalDeviceLimits& limits) {
  const std::string prefix = "GPU device limit exceeded: ";
  const std::uint64_t stored = r.values.size();
  const std::uint64_t largestBinding = 8 * std::max<std::uint64_t>(stored, r.n);
  if (largestBinding > limits.maxStorageBufferRange) {
    return prefix + "a " + count(largestBinding) + "-byte storage buffer is larger than the device's " +
           count(limits.maxStorageBufferRange);
  }
  const std::uint64_t groups = (r.n + 255) / 256;
  if (groups > limits.maxComputeWorkGroupCount[0]) {
    return prefix + count(groups) + " workgroups are more than the device's " +
           count(limits.maxComputeWorkGroupCount[0]);
  }
  if (limits.maxComputeWorkGroupSize[0] < 256 || limits.maxComputeWorkGroupInvocations < 256) {
    return prefix + "the device runs fewer than 256 invocations per workgroup";
  }
  if (limits.maxComputeSharedMemorySize < 2048) {
    return prefix + "the device has less than 2048 bytes of workgroup memory";
  }
  if (limits.maxPerStageDescriptorStorageBuffers < 5 || limits.maxDescriptorSetStorageBuffers < 5) {
    return prefix + "the device binds fewer than 5 storage buffers per kernel";
  }
  return std::nullopt;
}

}  // namespace korvel::gpu
