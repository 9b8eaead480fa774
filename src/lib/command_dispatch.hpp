// The page's three own commands: picked by name, arguments decoded from the
// call's JSON record in a fixed key order, run to completion, answered with a
// JSON value or an error text. Nothing is kept between calls.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "dwg_conversion.hpp"
#include "korvel/result.hpp"

namespace korvel::host {

// On failure the page's promise rejects with the error text.
using CommandReply = Result<nlohmann::json>;
// The adapter's description.
using GpuProbe = Result<std::string>;
using GpuSolution = Result<std::vector<double>>;

// What the commands run; production binds the native GPU solver and the DWG
// conversion, tests bind stand-ins.
struct CommandBackends {
  std::function<GpuProbe()> check_gpu;
  std::function<GpuSolution(std::span<const double> values, std::span<const std::uint32_t> col_idx,
                            std::span<const std::uint32_t> row_ptr, std::span<const double> rhs,
                            std::uint64_t n, std::uint64_t max_iter, double tolerance)>
      solve_gpu;
  std::function<ConversionResult(std::string_view dwg_path)> convert_dwg_to_dxf;
};

class CommandDispatcher {
 public:
  explicit CommandDispatcher(CommandBackends backends);

  // Nothing (not handled) for any name other than the three commands.
  std::optional<CommandReply> invokeHandler(std::string_view name, const nlohmann::json& args) const;

 private:
  CommandBackends backends_;
};

// The standard invalid-arguments text naming the key, the command and the
// decoder's message.
std::string invalidArgsText(std::string_view key, std::string_view command, std::string_view message);

// A solution as a JSON array; values that are not finite become null.
nlohmann::json solutionJson(std::span<const double> values);

}  // namespace korvel::host
