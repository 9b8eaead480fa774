// Runs an outside program with an argument vector (never through a shell),
// its standard input on /dev/null, both outputs captured whole.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvel::host {

struct ProcessOutcome {
  bool started = false;
  int start_errno = 0;  // why it could not be started, when !started
  bool exited = false;  // ended through exit (else by a signal)
  int exit_code = -1;   // when exited
  int signal = 0;       // when ended by a signal
  std::string standard_output;
  std::string standard_error;
};

// Runs `program` (an absolute path) with `arguments` (argv[1..]), inheriting
// the working folder and the environment. Waits without a time limit; both
// outputs are drained together, so a child that fills one pipe never stalls.
ProcessOutcome runProcess(const std::filesystem::path& program, const std::vector<std::string>& arguments);

// Looks a program name up on a PATH value. Relative entries (the empty entry
// included, which would mean the working folder) are skipped. Nothing when no
// entry holds an executable regular file of that name; `found_unusable` tells
// whether some entry held a file of that name that cannot be executed.
std::optional<std::filesystem::path> findOnPath(std::string_view name, std::string_view path_value,
                                                bool& found_unusable);

}  // namespace korvel::host
