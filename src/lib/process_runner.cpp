#include "process_runner.hpp"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>

extern char** environ;

namespace korvel::host {

namespace {

using Clock = std::chrono::steady_clock;

struct Pipe {
  int read_end = -1;
  int write_end = -1;
  bool open() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return false;
    read_end = fds[0];
    write_end = fds[1];
    return true;
  }
  void closeBoth() {
    if (read_end >= 0) ::close(read_end);
    if (write_end >= 0) ::close(write_end);
    read_end = write_end = -1;
  }
};

void closeIfOpen(int fd) {
  if (fd >= 0) ::close(fd);
}

// Keeps the part of one output that the limits allow: its head or its tail.
class OutputSink {
 public:
  OutputSink(std::string& kept, std::uint64_t& total, std::size_t limit, bool keep_tail)
      : kept_(kept), total_(total), limit_(limit), keep_tail_(keep_tail) {}

  void add(const char* data, std::size_t n) {
    total_ += n;
    if (limit_ == std::numeric_limits<std::size_t>::max()) {
      kept_.append(data, n);
    } else if (!keep_tail_) {
      if (kept_.size() < limit_) kept_.append(data, std::min(n, limit_ - kept_.size()));
    } else if (n >= limit_) {
      kept_.assign(data + (n - limit_), limit_);
    } else {
      kept_.append(data, n);
      // Trimmed in steps, so that each byte is moved a bounded number of times.
      if (kept_.size() > 2 * limit_) kept_.erase(0, kept_.size() - limit_);
    }
  }

  void finish() {
    if (keep_tail_ && kept_.size() > limit_) kept_.erase(0, kept_.size() - limit_);
  }

 private:
  std::string& kept_;
  std::uint64_t& total_;
  std::size_t limit_;
  bool keep_tail_;
};

int msUntil(Clock::time_point when) {
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(when - Clock::now()).count();
  return static_cast<int>(std::clamp<std::int64_t>(left, 0, std::numeric_limits<int>::max()));
}

// Where the system cannot tell of a child's end or of a stop request through
// a descriptor, the loop looks again this often.
constexpr int kLookAgainMs = 50;

}  // namespace

ProcessOutcome runProcess(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                          const RunLimits& limits) {
  ProcessOutcome outcome;
  Pipe out_pipe, err_pipe;
  if (!out_pipe.open()) {
    outcome.start_errno = errno;
    return outcome;
  }
  if (!err_pipe.open()) {
    outcome.start_errno = errno;
    out_pipe.closeBoth();
    return outcome;
  }

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out_pipe.write_end, STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, err_pipe.write_end, STDERR_FILENO);
  // Nothing else of ours (the toolkit's sockets, open files) leaks into the child.
  posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);

  // The child starts with default signal dispositions and an empty mask,
  // whatever the toolkit did to ours, and leads a process group of its own:
  // whatever it starts can be ended with it.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t all, none;
  sigfillset(&all);
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attributes, &all);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setpgroup(&attributes, 0);
  posix_spawnattr_setflags(&attributes,
                           POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETPGROUP);

  std::vector<std::string> argv_text;
  argv_text.push_back(program.string());
  argv_text.insert(argv_text.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (auto& text : argv_text) argv.push_back(text.data());
  argv.push_back(nullptr);

  pid_t pid = -1;
  const int status = ::posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  ::close(out_pipe.write_end);
  ::close(err_pipe.write_end);
  out_pipe.write_end = err_pipe.write_end = -1;
  if (status != 0) {
    out_pipe.closeBoth();
    err_pipe.closeBoth();
    outcome.start_errno = status;
    return outcome;
  }
  outcome.started = true;

  // The child's end and a stop request each wake the wait below.
  const int child_fd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  const int stop_fd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  auto wake_on_stop = [stop_fd] {
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = ::write(stop_fd, &one, sizeof one);
  };
  // Gone before the descriptor it writes to is closed.
  std::optional<std::stop_callback<decltype(wake_on_stop)>> on_stop;
  on_stop.emplace(limits.stop, wake_on_stop);

  OutputSink output(outcome.standard_output, outcome.output_bytes, limits.kept_output_bytes, false);
  OutputSink error(outcome.standard_error, outcome.error_bytes, limits.kept_error_bytes, true);
  std::array<OutputSink*, 2> sinks{&output, &error};
  std::array<pollfd, 4> fds{{{out_pipe.read_end, POLLIN, 0},
                             {err_pipe.read_end, POLLIN, 0},
                             {child_fd, POLLIN, 0},
                             {stop_fd, POLLIN, 0}}};
  out_pipe.read_end = err_pipe.read_end = -1;
  int open_outputs = 2;
  std::array<char, 65536> buffer{};

  const bool limited = limits.time_limit.has_value();
  const Clock::time_point deadline = Clock::now() + limits.time_limit.value_or(std::chrono::milliseconds{0});
  bool ended = false;   // the program has ended (and is not yet reaped)
  bool killed = false;  // its group was sent SIGKILL because of the limit or a stop
  Clock::time_point leftovers_until{};
  for (;;) {
    if (!ended) {
      siginfo_t info{};
      // WNOWAIT keeps the child unreaped, so its id (its group's id) cannot be reused yet.
      if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
          info.si_pid == pid) {
        ended = true;
        ::kill(-pid, SIGKILL);  // what it left running goes with it
        leftovers_until = Clock::now() + kLeftoverOutputWait;
        fds[2].fd = -1;
        fds[3].fd = -1;
      }
    }
    if (ended && (open_outputs == 0 || Clock::now() >= leftovers_until)) break;
    if (!ended && !killed) {
      if (limits.stop.stop_requested()) {
        outcome.stopped = killed = true;
      } else if (limited && Clock::now() >= deadline) {
        outcome.timed_out = killed = true;
      }
      if (killed) {
        ::kill(-pid, SIGKILL);
        fds[3].fd = -1;
      }
    }

    int timeout = -1;
    if (ended) {
      timeout = msUntil(leftovers_until);
    } else if (!killed && limited) {
      timeout = msUntil(deadline);
    }
    const bool blind = (!ended && child_fd < 0) || (!killed && stop_fd < 0 && limits.stop.stop_possible());
    if (blind && (timeout < 0 || timeout > kLookAgainMs)) timeout = kLookAgainMs;
    if (::poll(fds.data(), fds.size(), timeout) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (std::size_t i = 0; i < sinks.size(); ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      const ssize_t n = ::read(fds[i].fd, buffer.data(), buffer.size());
      if (n > 0) {
        sinks[i]->add(buffer.data(), static_cast<std::size_t>(n));
      } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
        ::close(fds[i].fd);
        fds[i].fd = -1;
        --open_outputs;
      }
    }
  }
  output.finish();
  error.finish();
  on_stop.reset();
  closeIfOpen(fds[0].fd);
  closeIfOpen(fds[1].fd);
  closeIfOpen(child_fd);
  closeIfOpen(stop_fd);

  // The loop ends only once the child has ended (or poll itself failed: then
  // it is ended here), so this wait returns at once.
  if (!ended) ::kill(-pid, SIGKILL);
  int wait_status = 0;
  while (::waitpid(pid, &wait_status, 0) < 0) {
    if (errno != EINTR) {
      outcome.exited = false;
      return outcome;
    }
  }
  if (WIFEXITED(wait_status)) {
    outcome.exited = true;
    outcome.exit_code = WEXITSTATUS(wait_status);
  } else if (WIFSIGNALED(wait_status)) {
    outcome.signal = WTERMSIG(wait_status);
  }
  return outcome;
}

std::optional<std::filesystem::path> findOnPath(std::string_view name, std::string_view path_value,
                                                bool& found_unusable) {
  found_unusable = false;
  if (name.empty() || name.find('/') != std::string_view::npos) return std::nullopt;
  while (true) {
    const auto colon = path_value.find(':');
    const std::string_view entry = path_value.substr(0, colon);
    if (!entry.empty() && entry.front() == '/') {
      const std::filesystem::path candidate = std::filesystem::path(std::string(entry)) / std::string(name);
      struct stat info {};
      if (::stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
        if (::access(candidate.c_str(), X_OK) == 0) return candidate;
        found_unusable = true;
      }
    }
    if (colon == std::string_view::npos) break;
    path_value = path_value.substr(colon + 1);
  }
  return std::nullopt;
}

}  // namespace korvel::host
