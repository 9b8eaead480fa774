// check_gpu and solve_gpu bound to the native GPU solver.
#pragma once

#include "command_dispatch.hpp"

namespace korvel::host {

// Backends whose check_gpu and solve_gpu call the native GPU solver; the DWG
// conversion is left for the caller to bind.
CommandBackends nativeGpuBackends();

}  // namespace korvel::host
