// Converters that misbehave: one that sleeps past its time limit, one that
// never ends and ignores polite signals, one whose child keeps running, one
// whose child keeps the output pipe open after it has finished, one that
// floods its error output, one that is still running when the program closes.
// Each is answered within its limit, and nothing it started is left running.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "bounded_wait.hpp"
#include "dwg_fixture.hpp"
#include "process_watch.hpp"

namespace korvel::host {
namespace {

namespace fs = std::filesystem;
using testing::allEnd;
using testing::DwgConversion;
using testing::ended;
using testing::pidsIn;

class ConverterLimits : public DwgConversion {
 protected:
  std::string pidsFile() const {
    std::string quoted = "'";
    return quoted.append((dir / "pids").string()).append("'");
  }
  std::vector<pid_t> pids() const { return pidsIn(dir / "pids"); }
  ConversionResult convertWithin(std::chrono::seconds limit, const std::stop_token& stop = {}) {
    ConversionEnvironment env = environment();
    env.time_limit = limit;
    return convertDwgToDxf(dwg.string(), env, stop);
  }
};

TEST_F(ConverterLimits, AConverterPastItsTimeLimitIsEndedWithEverythingItStarted) {
  struct Case {
    const char* label;
    std::string script;
    std::size_t processes;
  };
  const Case cases[] = {
      {"sleeps", "echo $$ >> " + pidsFile() + "\nsleep 30", 1},
      {"never ends, ignoring polite signals",
       "trap '' TERM INT HUP\necho $$ >> " + pidsFile() + "\nwhile :; do sleep 1; done", 1},
      {"its child keeps running",
       "sleep 300 &\necho $! >> " + pidsFile() + "\necho $$ >> " + pidsFile() + "\nwait", 2},
  };
  for (const Case& c : cases) {
    fs::remove(dir / "pids");
    converter(c.script);
    const auto result = convertWithin(std::chrono::seconds(1));
    EXPECT_FALSE(result.ok) << c.label;
    EXPECT_EQ(
        result.error,
        "dwg2dxf did not finish within 1 second and was stopped (the drawing may be too large or damaged)")
        << c.label;
    const auto started = pids();
    EXPECT_EQ(started.size(), c.processes) << c.label;
    EXPECT_TRUE(allEnd(started)) << c.label << ": a process it started is still running";
  }
}

TEST_F(ConverterLimits, AChildHoldingTheOutputAfterTheConverterFinishedDoesNotHoldTheAnswer) {
  // The converter writes its DXF and exits 0, leaving a child that keeps its
  // standard output open: in its process group (ended with it), or in a
  // session of its own (which no group signal reaches; it is let go). Each
  // child writes down its own id.
  struct Case {
    const char* label;
    std::string start;
    bool ended_with_it;
  };
  const Case cases[] = {
      {"in its group", "sh -c 'echo $$ >> " + pidsFile() + "; exec sleep 300' &", true},
      {"escaped into a session of its own", "setsid sh -c 'echo $$ >> " + pidsFile() + "; exec sleep 300' &",
       false},
  };
  for (const Case& c : cases) {
    fs::remove(dir / "pids");
    converter(c.start + "\nwhile [ ! -s " + pidsFile() + " ]; do sleep 0.01; done\n" +
              "printf '0\\nEOF\\n' > \"${1%.dwg}.dxf\"\nexit 0");
    // A limit far beyond the test's own: the answer must not wait for the child.
    const auto result = convertWithin(std::chrono::seconds(600));
    ASSERT_TRUE(result.ok) << c.label << ": " << result.error;
    EXPECT_EQ(result.value, "0\nEOF\n") << c.label;
    const auto left = pids();
    ASSERT_EQ(left.size(), 1u) << c.label;
    ASSERT_GT(left[0], 1) << c.label;
    if (!c.ended_with_it) {
      EXPECT_FALSE(ended(left[0])) << c.label << ": it was out of reach and should still run";
      ::kill(left[0], SIGKILL);
    }
    EXPECT_TRUE(allEnd(left)) << c.label;
  }
}

TEST_F(ConverterLimits, AFloodOfErrorOutputKeepsOnlyItsTailAndTheHostSmall) {
  // 400 MB of error output: the answer quotes its last 16 KiB, and the
  // host's memory does not grow with the flood.
  constexpr std::size_t kLine = 11;  // "error line\n"
  constexpr std::size_t kTotal = kLine * 36'363'636;
  converter("yes 'error line' | head -c " + std::to_string(kTotal) + " >&2\nexit 1");
  rusage before{};
  ::getrusage(RUSAGE_SELF, &before);
  const auto result = convertWithin(std::chrono::seconds(600));
  rusage after{};
  ::getrusage(RUSAGE_SELF, &after);
  ASSERT_FALSE(result.ok);
  const std::string head = "dwg2dxf failed: (the first " + std::to_string(kTotal - kConverterErrorTailBytes) +
                           " bytes of its error output are left out)\n";
  ASSERT_TRUE(result.error.starts_with(head)) << result.error.substr(0, 200);
  EXPECT_EQ(result.error.size(), head.size() + kConverterErrorTailBytes);
  EXPECT_TRUE(result.error.ends_with("error line\n"));
  // ru_maxrss is in KiB: the peak grew by less than 64 MiB.
  EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 64 * 1024) << "KiB more at the peak";
}

TEST_F(ConverterLimits, TheQuotedTailStartsAtACharacter) {
  // 20,000 two-byte letters and an x: the last 16 KiB begin inside a letter,
  // which is left out rather than shown as a replacement character.
  converter(
      "i=0; s=''; while [ $i -lt 100 ]; do s=\"$s\xc3\xa9\"; i=$((i+1)); done\n"
      "j=0; while [ $j -lt 200 ]; do printf '%s' \"$s\" >&2; j=$((j+1)); done\nprintf x >&2\nexit 1");
  const auto result = convertWithin(std::chrono::seconds(600));
  ASSERT_FALSE(result.ok);
  const std::size_t kept = (kConverterErrorTailBytes - 2) / 2;  // whole letters before the x
  std::string letters;
  for (std::size_t i = 0; i < kept; ++i) letters += "\xC3\xA9";
  EXPECT_EQ(result.error, "dwg2dxf failed: (the first " + std::to_string(40001 - 2 * kept - 1) +
                              " bytes of its error output are left out)\n" + letters + "x");
}

TEST_F(ConverterLimits, AStopRequestEndsARunningConverterAtOnce) {
  // The program closing while a conversion runs: the converter and its child
  // are ended, and the conversion answers.
  converter("sleep 300 &\necho $! >> " + pidsFile() + "\necho $$ >> " + pidsFile() + "\nwait");
  std::stop_source stop;
  bool both_started = false;
  std::thread closer([&] {
    both_started = testing::waitUntil([&] { return pidsIn(dir / "pids").size() >= 2; });
    stop.request_stop();
  });
  const auto result = convertWithin(std::chrono::seconds(600), stop.get_token());
  closer.join();
  EXPECT_TRUE(both_started) << "the converter and its child never wrote their process numbers";
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.error, "dwg2dxf was stopped: the program is closing");
  EXPECT_TRUE(allEnd(pids()));
}

}  // namespace
}  // namespace korvel::host
