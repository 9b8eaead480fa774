// How large a system a GPU solve takes: the bounds of the WebGPU model's
// default limits (a storage binding of at most 128 MiB, at most 65,535
// workgroups of 256), which both GPU roads keep. The host refuses a request
// beyond them before reading it whole; the solver checks them again.
#pragma once

#include <cstdint>

namespace korvel {

inline constexpr std::uint64_t kGpuMaxStoredEntries = 16'777'216;
inline constexpr std::uint64_t kGpuMaxUnknowns = 16'776'960;

}  // namespace korvel
