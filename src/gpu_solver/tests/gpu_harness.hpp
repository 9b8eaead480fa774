// Small helpers shared by the GPU tests.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "test_systems.hpp"
#include "traced_solve.hpp"

namespace korvel::gpu::testing {

struct SolvedCase {
  GpuSolveResult result;
  SolveTrace trace;
};

inline SolvedCase solveTraced(const CsrSystem& system, std::uint64_t maxIter, double tolerance,
                              ResourceTally* tally = nullptr) {
  SolvedCase solved;
  SolveOptions options;
  options.trace = &solved.trace;
  options.tally = tally;
  solved.result = tracedSolve(
      SolveRequest{system.values, system.colIdx, system.rowPtr, system.rhs, system.n(), maxIter, tolerance},
      options);
  return solved;
}

// A diagonal matrix with the given entries.
inline CsrSystem diagonal(const std::vector<double>& entries, const std::vector<double>& rhs) {
  CsrSystem system;
  system.rowPtr.push_back(0);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    system.values.push_back(entries[i]);
    system.colIdx.push_back(static_cast<std::uint32_t>(i));
    system.rowPtr.push_back(static_cast<std::uint32_t>(i + 1));
  }
  system.rhs = rhs;
  return system;
}

// Points the Vulkan loader at a driver list naming no driver, for the life of
// the object; the loader reads it at each instance creation.
class NoVulkanDriver {
 public:
  NoVulkanDriver();
  ~NoVulkanDriver();
  NoVulkanDriver(const NoVulkanDriver&) = delete;
  NoVulkanDriver& operator=(const NoVulkanDriver&) = delete;

 private:
  std::string emptyList_;
  std::optional<std::string> savedIcd_, savedDrivers_;
};

}  // namespace korvel::gpu::testing
