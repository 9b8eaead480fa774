// Runs an outside program with an argument vector (never through a shell),
// its standard input on /dev/null, both outputs captured, in a process group
// of its own so that it can be ended with everything it started.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace korvel::host {

struct RunLimits {
  // Nothing: wait for as long as it runs.
  std::optional<std::chrono::milliseconds> time_limit;
  // Of standard output only the first, of standard error only the last so
  // many bytes are kept; the rest is read and dropped.
  std::size_t kept_output_bytes = std::numeric_limits<std::size_t>::max();
  std::size_t kept_error_bytes = std::numeric_limits<std::size_t>::max();
  // A stop request ends the program and its process group at once.
  std::stop_token stop;
};

struct ProcessOutcome {
  bool started = false;
  int start_errno = 0;             // why it could not be started, when !started
  bool exited = false;             // ended through exit (else by a signal)
  int exit_code = -1;              // when exited
  int signal = 0;                  // when ended by a signal
  bool timed_out = false;          // ended here because the time limit was up
  bool stopped = false;            // ended here because a stop was requested
  std::string standard_output;     // its first kept_output_bytes
  std::string standard_error;      // its last kept_error_bytes
  std::uint64_t output_bytes = 0;  // how much it wrote in all
  std::uint64_t error_bytes = 0;
};

// How long output pipes are still read after the program itself has ended:
// whatever it left behind is ended with its process group, and a leftover
// that escaped the group cannot hold the caller beyond this.
inline constexpr std::chrono::milliseconds kLeftoverOutputWait{500};

// Runs `program` (an absolute path) with `arguments` (argv[1..]), inheriting
// the working folder and the environment. Both outputs are drained together,
// so a child that fills one pipe never stalls. When the program ends, what it
// left running in its process group is ended too.
ProcessOutcome runProcess(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                          const RunLimits& limits = {});

// Looks a program name up on a PATH value. Relative entries (the empty entry
// included, which would mean the working folder) are skipped. Nothing when no
// entry holds an executable regular file of that name; `found_unusable` tells
// whether some entry held a file of that name that cannot be executed.
std::optional<std::filesystem::path> findOnPath(std::string_view name, std::string_view path_value,
                                                bool& found_unusable);

}  // namespace korvel::host
