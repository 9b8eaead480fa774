#include "command_dispatch.hpp"

#include <cmath>
#include <utility>
#include <variant>

#include "argument_decoders.hpp"
#include "korvel/gpu_limits.hpp"

namespace korvel::host {

namespace {

using nlohmann::json;

// Reads the keys one by one; the first failure is kept and later keys are not read.
class ArgReader {
 public:
  ArgReader(std::string_view command, const ArgumentRecord& args) : command_(command), args_(args) {}

  template <typename Decoder,
            typename Value = std::variant_alternative_t<0, std::invoke_result_t<Decoder, const JsonSlice&>>>
  std::optional<Value> read(std::string_view key, Decoder decode) {
    if (error_) return std::nullopt;
    const JsonSlice* found = args_.find(key);
    if (found == nullptr) {
      error_ = invalidArgsText(
          key, command_, "command " + std::string(command_) + " missing required key " + std::string(key));
      return std::nullopt;
    }
    auto decoded = decode(*found);
    if (auto* failed = std::get_if<DecodeError>(&decoded)) {
      error_ = invalidArgsText(key, command_, failed->message);
      return std::nullopt;
    }
    return std::optional<Value>(std::move(std::get<0>(decoded)));
  }

  const std::optional<std::string>& error() const { return error_; }

 private:
  std::string_view command_;
  const ArgumentRecord& args_;
  std::optional<std::string> error_;
};

// Lists longer than a GPU solve can take are refused before they are read.
auto listsUpTo(std::uint64_t max_elements) {
  return [max = static_cast<std::size_t>(max_elements)](const JsonSlice& value) {
    return decodeF64List(value, max);
  };
}

auto indicesUpTo(std::uint64_t max_elements) {
  return [max = static_cast<std::size_t>(max_elements)](const JsonSlice& value) {
    return decodeU32List(value, max);
  };
}

CommandJob answered(CommandReply reply) {
  return [reply = std::move(reply)](const std::stop_token&) { return reply; };
}

}  // namespace

std::string invalidArgsText(std::string_view key, std::string_view command, std::string_view message) {
  return "invalid args `" + std::string(key) + "` for command `" + std::string(command) +
         "`: " + std::string(message);
}

json solutionJson(std::span<const double> values) {
  json out = json::array();
  for (const double v : values) {
    if (std::isfinite(v)) {
      out.push_back(v);
    } else {
      out.push_back(nullptr);
    }
  }
  return out;
}

CommandDispatcher::CommandDispatcher(CommandBackends backends) : backends_(std::move(backends)) {}

std::optional<CommandJob> CommandDispatcher::invokeHandler(std::string_view name,
                                                           const ArgumentRecord& args) const {
  if (name == "check_gpu") {
    return [check = backends_.check_gpu](const std::stop_token&) {
      const GpuProbe probe = check();
      if (!probe.ok) return CommandReply::failure(probe.error);
      return CommandReply::success(probe.value);
    };
  }
  if (name == "solve_gpu") {
    // The lists are read on the command thread: a large system takes a while.
    return [solve = backends_.solve_gpu, args](const std::stop_token& stop) {
      ArgReader reader("solve_gpu", args);
      auto values = reader.read("values", listsUpTo(kGpuMaxStoredEntries));
      auto col_idx = reader.read("colIdx", indicesUpTo(kGpuMaxStoredEntries));
      auto row_ptr = reader.read("rowPtr", indicesUpTo(kGpuMaxUnknowns + 1));
      auto rhs = reader.read("rhs", listsUpTo(kGpuMaxUnknowns));
      const auto n = reader.read("n", decodeU64);
      const auto max_iter = reader.read("maxIter", decodeU64);
      const auto tolerance = reader.read("tolerance", decodeF64);
      if (reader.error()) return CommandReply::failure(*reader.error());
      GpuSolution result = solve(*values, *col_idx, *row_ptr, *rhs, *n, *max_iter, *tolerance, stop);
      // The decoded lists are large; release them before the answer is encoded.
      values.reset();
      col_idx.reset();
      row_ptr.reset();
      rhs.reset();
      if (!result.ok) return CommandReply::failure(result.error);
      return CommandReply::success(solutionJson(result.value));
    };
  }
  if (name == "convert_dwg_to_dxf") {
    ArgReader reader(name, args);
    const auto path = reader.read(
        "dwgPath", [](const JsonSlice& value) { return decodeString(value, kMaxPathArgumentBytes); });
    if (reader.error()) return answered(CommandReply::failure(*reader.error()));
    // Whether the drawing was picked is known here, on the window's thread.
    return [step = backends_.convert_dwg_to_dxf(*path)](const std::stop_token& stop) {
      ConversionResult result = step(stop);
      if (!result.ok) return CommandReply::failure(result.error);
      return CommandReply::success(std::move(result.value));
    };
  }
  return std::nullopt;
}

}  // namespace korvel::host
