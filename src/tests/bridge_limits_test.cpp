// Large messages below the bridge's size cap: each argument is measured
// against what its operation can use before anything is parsed, and the rest
// is refused at once, naming the argument, with the host's memory not growing
// with the message. An argument the operation does not read is never parsed.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <atomic>

#include "bridge_router.hpp"
#include "korvel/gpu_limits.hpp"
#include "safe_open.hpp"

namespace korvel::host {
namespace {

using nlohmann::json;

constexpr std::size_t k100MiB = std::size_t{100} << 20;

struct NoDialogs final : DialogService {
  void open(const OpenDialogRequest&, PathCallback done) override { done(std::nullopt); }
  void save(const SaveDialogRequest&, PathCallback done) override { done(std::nullopt); }
  void message(const std::string&, const std::string&) override { ++shown; }
  void confirm(const std::string&, const std::string&, bool, AnswerCallback done) override { done(false); }
  int shown = 0;
};

long peakKiB() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// Appends `count` zeros as a JSON array, in place (the messages are large).
void appendZeros(std::string& text, std::size_t count) {
  const std::size_t start = text.size();
  text.resize(start + 2 * count + 1, ',');
  text[start] = '[';
  text.back() = ']';
  for (std::size_t i = start + 1; i < text.size(); i += 2) text[i] = '0';
}

std::string message(std::string_view cmd, std::string_view args_text) {
  std::string text = R"({"key":"run-key","cmd":")";
  text.append(cmd).append(R"(","args":)").append(args_text).append("}");
  return text;
}

// A message whose arguments hold one text of `length` letters between
// `before` and `after`, built in place (the messages are large).
std::string withLongText(std::string_view cmd, std::string_view before, std::size_t length, char letter,
                         std::string_view after = "}") {
  std::string text = message(cmd, "");
  text.pop_back();
  text.reserve(text.size() + before.size() + length + after.size() + 3);
  text.append(before).append("\"").append(length, letter).append("\"").append(after).append("}");
  return text;
}

class BridgeLimits : public ::testing::Test {
 protected:
  BridgeLimits()
      : dispatcher(CommandBackends{[this] {
                                     ++probes;
                                     return GpuProbe{true, "llvmpipe (Vulkan)", {}};
                                   },
                                   [this](std::span<const double> values, std::span<const std::uint32_t>,
                                          std::span<const std::uint32_t>, std::span<const double> rhs,
                                          std::uint64_t, std::uint64_t, double, const std::stop_token&) {
                                     ++solves;
                                     seen_values = values.size();
                                     seen_rhs.assign(rhs.begin(), rhs.end());
                                     return GpuSolution{true, {}, {}};
                                   },
                                   [this](std::string_view) -> ConversionStep {
                                     ++conversions;
                                     return [](const std::stop_token&) {
                                       return ConversionResult{true, "", {}};
                                     };
                                   }}),
        router("run-key", grants, files, dialogs, dispatcher, ShellQueries{}) {}

  // The one answer, parsed.
  json send(std::string text) {
    std::vector<std::string> replies;
    router.handle(std::move(text), {true, "korvel://app/index.html", "main"},
                  [&](std::string reply) { replies.push_back(std::move(reply)); });
    EXPECT_EQ(replies.size(), 1u);
    return replies.empty() ? json() : json::parse(replies.front());
  }

  GrantTable grants;
  FileService files;
  NoDialogs dialogs;
  int probes = 0, solves = 0, conversions = 0;
  std::size_t seen_values = 0;
  std::vector<double> seen_rhs;
  CommandDispatcher dispatcher;
  BridgeRouter router;
};

TEST_F(BridgeLimits, ArgumentsLongerThanTheirOperationCanUseAreRefusedNamingThem) {
  const std::string size = std::to_string(k100MiB + 2);
  struct Case {
    std::string cmd;
    std::string before;  // the arguments' text before the long one
    std::string error;
  };
  const Case cases[] = {
      {"plugin:fs|read_text_file", R"({"path":)",
       "invalid args `path` for command `plugin:fs|read_text_file`: " + size +
           " bytes, more than the 32768 this argument can take"},
      {"plugin:fs|exists", R"({"path":)",
       "invalid args `path` for command `plugin:fs|exists`: " + size +
           " bytes, more than the 32768 this argument can take"},
      {"plugin:dialog|save", R"({"title":"Save","defaultPath":)",
       "invalid args `defaultPath` for command `plugin:dialog|save`: " + size +
           " bytes, more than the 32768 this argument can take"},
      {"plugin:dialog|message", R"({"message":)",
       "invalid args `message` for command `plugin:dialog|message`: " + size +
           " bytes, more than the 1048576 this argument can take"},
      {"convert_dwg_to_dxf", R"({"dwgPath":)",
       "invalid args `dwgPath` for command `convert_dwg_to_dxf`: " + size +
           " bytes, more than the 32768 this argument can take"},
  };
  for (const Case& c : cases) {
    const json answer = send(withLongText(c.cmd, c.before, k100MiB, 'a'));
    EXPECT_EQ(answer["ok"], false) << c.cmd;
    EXPECT_EQ(answer["error"], c.error) << c.cmd;
  }
  EXPECT_EQ(send(message(std::string(300, 'c'), "{}"))["error"],
            "message refused: the command name is longer than 256 bytes");
  EXPECT_EQ(conversions, 0);
  EXPECT_EQ(dialogs.shown, 0);
  // A 100 MiB key is no key of ours.
  std::string long_key = R"({"cmd":"check_gpu","key":")";
  long_key.append(k100MiB, 'k').append("\"}");
  EXPECT_EQ(send(std::move(long_key))["error"], "message refused: not sent by the application's bridge");
  // What the operation does not read is not parsed, and does not stop it.
  const json probe = send(withLongText("check_gpu", R"({"unused":)", k100MiB, 'u'));
  EXPECT_EQ(probe["value"], "llvmpipe (Vulkan)");
}

TEST_F(BridgeLimits, AFileWriteAboveTheFileLimitIsRefusedUnread) {
  // Base64 text of one byte more than the largest file the host reads back.
  const std::size_t over = (kMaxReadBytes + 2) / 3 * 4 + 4;
  const json answer = send(withLongText("plugin:fs|write_file", R"({"path":"/tmp/x","data":)", over, 'A'));
  EXPECT_EQ(answer["error"],
            "invalid args `data` for command `plugin:fs|write_file`: " + std::to_string(over + 2) +
                " bytes, more than the " + std::to_string(over - 2) + " this argument can take");
}

TEST_F(BridgeLimits, ASolveOfMoreNumbersThanTheGpuHoldsIsRefusedWithoutReadingThem) {
  // 476 MiB of numbers: refused by the count alone, the host's peak memory
  // growing by far less than the message.
  constexpr std::size_t kCount = (std::size_t{476} << 20) / 2;
  std::string text = R"({"key":"run-key","cmd":"solve_gpu","args":{"values":)";
  appendZeros(text, kCount);
  text += R"(,"colIdx":[],"rowPtr":[0],"rhs":[],"n":0,"maxIter":0,"tolerance":0}})";
  const long before = peakKiB();
  const json answer = send(std::move(text));
  EXPECT_EQ(answer["error"], "invalid args `values` for command `solve_gpu`: " + std::to_string(kCount) +
                                 " values, more than the 16777216 this argument can hold");
  EXPECT_LT(peakKiB() - before, 64 * 1024) << "KiB more at the peak";
  EXPECT_EQ(solves, 0);

  // One past each list's own limit; the lists before it are within theirs.
  std::string rhs_over =
      R"({"key":"run-key","cmd":"solve_gpu","args":{"values":[1],"colIdx":[0],"rowPtr":[0,1],"rhs":)";
  appendZeros(rhs_over, kGpuMaxUnknowns + 1);
  rhs_over += R"(,"n":1,"maxIter":0,"tolerance":0}})";
  const json rhs = send(std::move(rhs_over));
  EXPECT_EQ(rhs["error"],
            "invalid args `rhs` for command `solve_gpu`: 16776961 values, more than the 16776960 "
            "this argument can hold");
  EXPECT_EQ(solves, 0);
}

TEST_F(BridgeLimits, ALargeSolveWithinTheLimitsArrivesWhole) {
  // 200,000 unknowns of varied numbers, read straight from the text.
  constexpr std::size_t kN = 200'000;
  json rhs = json::array();
  for (std::size_t i = 0; i < kN; ++i) rhs.push_back(static_cast<double>(i) * 1.25e-3 - 7.0 / (i + 1.0));
  const json args{{"values", json::array({1.0})},
                  {"colIdx", json::array({0})},
                  {"rowPtr", json::array({0, 1})},
                  {"rhs", rhs},
                  {"n", 1},
                  {"maxIter", 0},
                  {"tolerance", 0}};
  const json answer = send(json{{"key", "run-key"}, {"cmd", "solve_gpu"}, {"args", args}}.dump());
  EXPECT_EQ(answer["ok"], true) << answer.dump().substr(0, 300);
  ASSERT_EQ(seen_rhs.size(), kN);
  for (std::size_t i = 0; i < kN; ++i) ASSERT_EQ(seen_rhs[i], rhs[i].get<double>()) << i;
}

TEST_F(BridgeLimits, MessagesWithMoreMembersThanTheBridgeSendsAreRefused) {
  std::string many_args = "{";
  for (int i = 0; i < 100'000; ++i) many_args += "\"a" + std::to_string(i) + "\":0,";
  many_args.back() = '}';
  EXPECT_EQ(send(message("check_gpu", many_args))["error"], "message refused: more than 64 arguments");
  std::string many_members = R"({"key":"run-key","cmd":"check_gpu")";
  for (int i = 0; i < 100'000; ++i) many_members += ",\"m\":0";
  many_members += "}";
  EXPECT_EQ(send(many_members)["error"], "message refused: more than 16 members");
  EXPECT_EQ(probes, 0);
}

}  // namespace
}  // namespace korvel::host
