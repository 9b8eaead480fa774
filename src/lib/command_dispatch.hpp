// The page's three own commands: picked by name, arguments decoded from the
// call's argument record in a fixed key order, answered with a JSON value or
// an error text. Nothing is kept between calls.
//
// A command is taken on the window's thread and run elsewhere: taking it does
// only what needs that thread (checking that a drawing was picked) and hands
// back the job, which decodes the rest and runs the command on the thread
// that runs it.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "argument_record.hpp"
#include "dwg_conversion.hpp"
#include "korvel/result.hpp"

namespace korvel::host {

// On failure the page's promise rejects with the error text.
using CommandReply = Result<nlohmann::json>;
// The adapter's description.
using GpuProbe = Result<std::string>;
using GpuSolution = Result<std::vector<double>>;

// A taken command, run away from the window's thread. A stop request asks it
// to end early (the program is closing).
using CommandJob = std::function<CommandReply(const std::stop_token& stop)>;

// What the commands run; production binds the native GPU solver and the DWG
// conversion, tests bind stand-ins. check_gpu, solve_gpu and the conversion
// step run on the command thread; convert_dwg_to_dxf itself on the window's.
struct CommandBackends {
  std::function<GpuProbe()> check_gpu;
  std::function<GpuSolution(std::span<const double> values, std::span<const std::uint32_t> col_idx,
                            std::span<const std::uint32_t> row_ptr, std::span<const double> rhs,
                            std::uint64_t n, std::uint64_t max_iter, double tolerance,
                            const std::stop_token& stop)>
      solve_gpu;
  std::function<ConversionStep(std::string_view dwg_path)> convert_dwg_to_dxf;
};

// The longest JSON text of a path argument: far beyond the system's longest
// path, even with every byte escaped.
inline constexpr std::size_t kMaxPathArgumentBytes = 32 * 1024;

class CommandDispatcher {
 public:
  explicit CommandDispatcher(CommandBackends backends);

  // Nothing (not handled) for any name other than the three commands.
  std::optional<CommandJob> invokeHandler(std::string_view name, const ArgumentRecord& args) const;

 private:
  CommandBackends backends_;
};

// The standard invalid-arguments text naming the key, the command and the
// decoder's message.
std::string invalidArgsText(std::string_view key, std::string_view command, std::string_view message);

// A solution as a JSON array; values that are not finite become null.
nlohmann::json solutionJson(std::span<const double> values);

}  // namespace korvel::host
