#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "command_dispatch.hpp"

namespace korvel::host {
namespace {

using nlohmann::json;

struct Recorded {
  int solves = 0;
  std::vector<double> values;
  std::vector<std::uint32_t> col_idx, row_ptr;
  std::vector<double> rhs;
  std::uint64_t n = 0, max_iter = 0;
  double tolerance = 0;
  std::string dwg_path;
};

CommandDispatcher makeDispatcher(Recorded& seen, std::vector<double> answer = {1.0, 2.0}) {
  CommandBackends backends;
  backends.check_gpu = [] { return GpuProbe{true, "llvmpipe (Vulkan)", {}}; };
  backends.solve_gpu = [&seen, answer](std::span<const double> v, std::span<const std::uint32_t> c,
                                       std::span<const std::uint32_t> r, std::span<const double> b,
                                       std::uint64_t n, std::uint64_t m, double t, const std::stop_token&) {
    ++seen.solves;
    seen.values.assign(v.begin(), v.end());
    seen.col_idx.assign(c.begin(), c.end());
    seen.row_ptr.assign(r.begin(), r.end());
    seen.rhs.assign(b.begin(), b.end());
    seen.n = n, seen.max_iter = m, seen.tolerance = t;
    return GpuSolution{true, answer, {}};
  };
  backends.convert_dwg_to_dxf = [&seen](std::string_view path) -> ConversionStep {
    seen.dwg_path = std::string(path);
    return [](const std::stop_token&) { return ConversionResult{true, "0\nEOF\n", {}}; };
  };
  return CommandDispatcher(std::move(backends));
}

// Takes the command as the window's thread does and runs its job here.
std::optional<CommandReply> invoke(const CommandDispatcher& dispatcher, std::string_view name,
                                   const json& args) {
  const auto job = dispatcher.invokeHandler(name, ArgumentRecord::fromJson(args));
  if (!job) return std::nullopt;
  return (*job)(std::stop_token{});
}

json goodSolveArgs() {
  return json{{"values", {4.0, 1.0, 1.0, 3.0}},
              {"colIdx", {0, 1, 0, 1}},
              {"rowPtr", {0, 2, 4}},
              {"rhs", {1.0, 2.0}},
              {"n", 2},
              {"maxIter", 0},
              {"tolerance", 1e-10}};
}

TEST(CommandDispatch, OnlyTheThreeExactNamesAreHandled) {
  Recorded seen;
  const auto dispatcher = makeDispatcher(seen);
  for (const char* name :
       {"check_gpu ", "Check_gpu", "solveGpu", "solve-gpu", "convert_dwg_to_dfx", "", "CHECK_GPU"}) {
    EXPECT_FALSE(invoke(dispatcher, name, json::object()).has_value()) << name;
  }
  EXPECT_EQ(seen.solves, 0);
  const auto probe = invoke(dispatcher, "check_gpu", json::object());
  ASSERT_TRUE(probe.has_value());
  EXPECT_TRUE(probe->ok);
  EXPECT_EQ(probe->value, "llvmpipe (Vulkan)");
}

TEST(CommandDispatch, CheckGpuPassesTheProbeFailureText) {
  CommandBackends backends;
  backends.check_gpu = [] { return GpuProbe{false, {}, "No GPU adapter available"}; };
  const CommandDispatcher dispatcher(std::move(backends));
  const auto reply = invoke(dispatcher, "check_gpu", json::object());
  ASSERT_TRUE(reply);
  EXPECT_FALSE(reply->ok);
  EXPECT_EQ(reply->error, "No GPU adapter available");
}

TEST(CommandDispatch, SolveGpuDecodesEveryKeyInOrder) {
  Recorded seen;
  const auto dispatcher = makeDispatcher(seen);
  auto args = goodSolveArgs();
  args["maxIter"] = 5000;
  args["tolerance"] = 0;  // an integer is a number too
  args["n"] = 2;
  const auto reply = invoke(dispatcher, "solve_gpu", args);
  ASSERT_TRUE(reply);
  ASSERT_TRUE(reply->ok) << reply->error;
  EXPECT_EQ(reply->value, json::parse("[1.0, 2.0]"));
  EXPECT_EQ(seen.solves, 1);
  EXPECT_EQ(seen.values, (std::vector<double>{4, 1, 1, 3}));
  EXPECT_EQ(seen.col_idx, (std::vector<std::uint32_t>{0, 1, 0, 1}));
  EXPECT_EQ(seen.row_ptr, (std::vector<std::uint32_t>{0, 2, 4}));
  EXPECT_EQ(seen.rhs, (std::vector<double>{1, 2}));
  EXPECT_EQ(seen.n, 2u);
  EXPECT_EQ(seen.max_iter, 5000u);
  EXPECT_EQ(seen.tolerance, 0.0);
}

TEST(CommandDispatch, LargestU32AndU64AreAccepted) {
  Recorded seen;
  const auto dispatcher = makeDispatcher(seen);
  auto args = goodSolveArgs();
  args["colIdx"] = {0u, 4294967295u, 0u, 1u};
  args["maxIter"] = std::numeric_limits<std::uint64_t>::max();
  const auto reply = invoke(dispatcher, "solve_gpu", args);
  ASSERT_TRUE(reply && reply->ok) << reply->error;
  EXPECT_EQ(seen.col_idx[1], 4294967295u);
  EXPECT_EQ(seen.max_iter, std::numeric_limits<std::uint64_t>::max());
}

struct BadArgCase {
  const char* label;
  const char* key;      // the key changed (or removed when value is "<missing>")
  const char* value;    // JSON text
  const char* message;  // the decoder message after the common prefix
};

class SolveGpuBadArguments : public ::testing::TestWithParam<BadArgCase> {};

TEST_P(SolveGpuBadArguments, AreRejectedNamingKeyAndCommandAndTheSolverNeverRuns) {
  const auto& c = GetParam();
  Recorded seen;
  const auto dispatcher = makeDispatcher(seen);
  auto args = goodSolveArgs();
  if (std::string(c.value) == "<missing>") {
    args.erase(c.key);
  } else {
    args[c.key] = json::parse(c.value);
  }
  const auto reply = invoke(dispatcher, "solve_gpu", args);
  ASSERT_TRUE(reply);
  EXPECT_FALSE(reply->ok);
  EXPECT_EQ(reply->error, std::string("invalid args `") + c.key + "` for command `solve_gpu`: " + c.message);
  EXPECT_EQ(seen.solves, 0);
}

INSTANTIATE_TEST_SUITE_P(
    EachKey, SolveGpuBadArguments,
    ::testing::Values(
        BadArgCase{"values_missing", "values", "<missing>", "command solve_gpu missing required key values"},
        BadArgCase{"values_string", "values", "\"1,2\"",
                   "invalid type: string \"1,2\", expected a sequence of f64"},
        BadArgCase{"values_null_item", "values", "[1, null]", "invalid type: null, expected f64"},
        BadArgCase{"colIdx_missing", "colIdx", "<missing>", "command solve_gpu missing required key colIdx"},
        BadArgCase{"colIdx_negative", "colIdx", "[0, -1]", "invalid value: integer `-1`, expected u32"},
        BadArgCase{"colIdx_too_big", "colIdx", "[4294967296]",
                   "invalid value: integer `4294967296`, expected u32"},
        BadArgCase{"colIdx_fraction", "colIdx", "[0.5]", "invalid type: floating point `0.5`, expected u32"},
        BadArgCase{"rowPtr_missing", "rowPtr", "<missing>", "command solve_gpu missing required key rowPtr"},
        BadArgCase{"rowPtr_object", "rowPtr", "{}", "invalid type: a map, expected a sequence of u32"},
        BadArgCase{"rhs_missing", "rhs", "<missing>", "command solve_gpu missing required key rhs"},
        BadArgCase{"rhs_bool_item", "rhs", "[true]", "invalid type: boolean `true`, expected f64"},
        BadArgCase{"n_missing", "n", "<missing>", "command solve_gpu missing required key n"},
        BadArgCase{"n_fraction", "n", "12.5", "invalid type: floating point `12.5`, expected u64"},
        BadArgCase{"n_negative", "n", "-1", "invalid value: integer `-1`, expected u64"},
        BadArgCase{"n_string", "n", "\"2\"", "invalid type: string \"2\", expected u64"},
        BadArgCase{"maxIter_missing", "maxIter", "<missing>",
                   "command solve_gpu missing required key maxIter"},
        BadArgCase{"maxIter_null", "maxIter", "null", "invalid type: null, expected u64"},
        BadArgCase{"tolerance_missing", "tolerance", "<missing>",
                   "command solve_gpu missing required key tolerance"},
        BadArgCase{"tolerance_null", "tolerance", "null", "invalid type: null, expected f64"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(CommandDispatch, TheFirstBadKeyIsTheOneNamed) {
  Recorded seen;
  const auto dispatcher = makeDispatcher(seen);
  auto args = goodSolveArgs();
  args.erase("rhs");
  args["n"] = -1;
  const auto reply = invoke(dispatcher, "solve_gpu", args);
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->error,
            "invalid args `rhs` for command `solve_gpu`: command solve_gpu missing required key rhs");
  // A record that is no object misses its first key.
  const auto not_object = invoke(dispatcher, "solve_gpu", json::array({1, 2}));
  ASSERT_TRUE(not_object);
  EXPECT_EQ(not_object->error,
            "invalid args `values` for command `solve_gpu`: command solve_gpu missing required key values");
}

TEST(CommandDispatch, NonFiniteSolutionValuesBecomeNull) {
  Recorded seen;
  const auto dispatcher = makeDispatcher(seen, {1.5, std::nan(""), std::numeric_limits<double>::infinity(),
                                                -std::numeric_limits<double>::infinity()});
  const auto reply = invoke(dispatcher, "solve_gpu", goodSolveArgs());
  ASSERT_TRUE(reply && reply->ok);
  EXPECT_EQ(reply->value.dump(), "[1.5,null,null,null]");
}

TEST(CommandDispatch, SolverFailureTextPassesUnchanged) {
  CommandBackends backends;
  backends.solve_gpu = [](auto, auto, auto, auto, auto, auto, auto, const std::stop_token&) {
    return GpuSolution{false, {}, "GPU solver diverged (numerical breakdown)"};
  };
  const CommandDispatcher dispatcher(std::move(backends));
  const auto reply = invoke(dispatcher, "solve_gpu", goodSolveArgs());
  ASSERT_TRUE(reply);
  EXPECT_FALSE(reply->ok);
  EXPECT_EQ(reply->error, "GPU solver diverged (numerical breakdown)");
}

TEST(CommandDispatch, ConvertDwgDecodesItsPath) {
  Recorded seen;
  const auto dispatcher = makeDispatcher(seen);
  const auto missing = invoke(dispatcher, "convert_dwg_to_dxf", json::object());
  ASSERT_TRUE(missing);
  EXPECT_EQ(
      missing->error,
      "invalid args `dwgPath` for command `convert_dwg_to_dxf`: command convert_dwg_to_dxf missing required "
      "key dwgPath");
  const auto number = invoke(dispatcher, "convert_dwg_to_dxf", json{{"dwgPath", 7}});
  ASSERT_TRUE(number);
  EXPECT_EQ(number->error,
            "invalid args `dwgPath` for command `convert_dwg_to_dxf`: invalid type: integer `7`, "
            "expected a string");
  EXPECT_TRUE(seen.dwg_path.empty());
  const auto reply = invoke(dispatcher, "convert_dwg_to_dxf", json{{"dwgPath", "/plans/floor.dwg"}});
  ASSERT_TRUE(reply && reply->ok);
  EXPECT_EQ(reply->value, "0\nEOF\n");
  EXPECT_EQ(seen.dwg_path, "/plans/floor.dwg");
}

}  // namespace
}  // namespace korvel::host
