// The tests between two batches of iterations, on the squared residual the
// GPU left in scalar slot 0: breakdown (negative, NaN or infinite) and loss of
// precision (the residual grew more than tenfold after more than three
// consecutive batches).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace korvel::gpu {

inline constexpr std::uint64_t kBatchIterations = 500;

inline constexpr const char* kBreakdownError = "GPU solver diverged (numerical breakdown)";
inline constexpr const char* kPrecisionError = "GPU solver diverged (ds precision insufficient)";

class BatchMonitor {
 public:
  // `initialResidual` is √(b·b).
  explicit BatchMonitor(double initialResidual) : previous_(initialResidual) {}

  // The error text that ends the solve, or nothing to go on; hi and lo are the
  // read-back squared residual of a batch that has not converged.
  std::optional<std::string> afterBatch(float hi, float lo);

 private:
  double previous_;
  int strikes_ = 0;
};

}  // namespace korvel::gpu
