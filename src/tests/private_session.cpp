#include "private_session.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <vector>

#include "process_runner.hpp"

namespace korvel::host::testing {

namespace fs = std::filesystem;

namespace {

// Set for the children of a test process: the profile they share.
constexpr const char* kInheritedProfile = "KORVEL_TEST_PROFILE";

// The folders below the profile that the user's programs write into.
constexpr const char* kUserFolders[] = {"home", "data", "config", "cache"};

// Waits meant only to catch a server that hangs.
constexpr auto kDisplayStartLimit = std::chrono::seconds(60);
constexpr auto kDisplayStopLimit = std::chrono::seconds(10);
constexpr auto kChildrenEndLimit = std::chrono::seconds(60);

class PrivateSession {
 public:
  static PrivateSession& instance() {
    static PrivateSession session;
    return session;
  }

  void start() {
    if (const char* inherited = std::getenv(kInheritedProfile); inherited != nullptr && inherited[0] == '/') {
      folder_ = inherited;
      inherited_ = true;
      return;
    }
    const char* base = std::getenv("TMPDIR");
    std::string pattern =
        (base != nullptr && base[0] == '/' ? std::string(base) : std::string("/tmp")) + "/korvel-test-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("no folder for the test profile");
    folder_ = fs::canonical(pattern);
    for (const char* name : kUserFolders) fs::create_directory(folder_ / name);
    fs::create_directory(folder_ / "runtime");
    fs::permissions(folder_ / "runtime", fs::perms::owner_all);
    ::setenv(kInheritedProfile, folder_.c_str(), 1);
    ::setenv("HOME", (folder_ / "home").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (folder_ / "data").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (folder_ / "config").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (folder_ / "cache").c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", (folder_ / "runtime").c_str(), 1);
    // The toolkit's settings stay in memory; no session bus of the user's
    // (nor one started on demand) is reached; the user's own Wayland display
    // is never used.
    ::setenv("GSETTINGS_BACKEND", "memory", 1);
    ::setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + (folder_ / "runtime" / "no-bus").string()).c_str(),
             1);
    ::setenv("NO_AT_BRIDGE", "1", 1);
    ::unsetenv("WAYLAND_DISPLAY");
    ::unsetenv("DISPLAY");
  }

  // Before each test: nothing an earlier test of this process left.
  void emptyUserFolders() const {
    if (inherited_ || folder_.empty()) return;
    for (const char* name : kUserFolders) {
      std::error_code ignored;
      for (const auto& entry : fs::directory_iterator(folder_ / name, ignored))
        fs::remove_all(entry, ignored);
    }
  }

  void stop() {
    endChildren();
    stopDisplay();
    if (inherited_ || folder_.empty()) return;
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
    folder_.clear();
  }

  const fs::path& folder() const { return folder_; }

  std::string useDisplay() {
    if (display_pid_ > 0) return {};
    if (inherited_ && std::getenv("DISPLAY") != nullptr) return {};
    if (folder_.empty()) return "the test profile was not made";
    bool unusable = false;
    const char* path = std::getenv("PATH");
    const auto server = findOnPath("Xvfb", path ? path : "", unusable);
    if (!server) return "needs Xvfb (scripts/setup.sh installs it)";
    return startDisplay(*server);
  }

 private:
  // Xvfb writes its display number to a pipe once it takes connections;
  // that line is the condition waited for.
  std::string startDisplay(const fs::path& server) {
    int ready[2];
    if (::pipe2(ready, O_CLOEXEC) != 0) return std::string("no pipe for Xvfb: ") + std::strerror(errno);
    const std::string log = (folder_ / "xvfb.log").string();
    const std::string fd_text = std::to_string(ready[1]);
    const std::string program = server.string();
    std::vector<std::string> arguments = {program,        "-displayfd", fd_text, "-screen", "0",
                                          "1600x1000x24", "-nolisten",  "tcp",   "-noreset"};
    std::vector<char*> argv;
    for (auto& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid < 0) return std::string("Xvfb could not be started: ") + std::strerror(errno);
    if (pid == 0) {
      // The server ends with this process, however it ends.
      ::prctl(PR_SET_PDEATHSIG, SIGKILL);
      if (::getppid() != parent) ::_exit(127);
      const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
      if (out >= 0) {
        ::dup2(out, STDOUT_FILENO);
        ::dup2(out, STDERR_FILENO);
      }
      ::fcntl(ready[1], F_SETFD, 0);
      ::execv(program.c_str(), argv.data());
      ::_exit(127);
    }
    ::close(ready[1]);
    display_pid_ = pid;
    std::string number;
    const auto end = std::chrono::steady_clock::now() + kDisplayStartLimit;
    while (number.find('\n') == std::string::npos) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
      if (left.count() <= 0) break;
      pollfd watch{ready[0], POLLIN, 0};
      const int polled = ::poll(&watch, 1, static_cast<int>(left.count()));
      if (polled < 0 && errno == EINTR) continue;
      if (polled <= 0) break;
      char buffer[32];
      const ssize_t n = ::read(ready[0], buffer, sizeof buffer);
      if (n <= 0) break;  // the server ended before it was ready
      number.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(ready[0]);
    const auto newline = number.find('\n');
    if (newline == std::string::npos || newline == 0) {
      stopDisplay();
      std::ifstream in(log);
      std::string told((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      return "Xvfb did not start: " + told.substr(0, 2000);
    }
    std::string display(1, ':');
    display.append(number, 0, newline);
    ::setenv("DISPLAY", display.c_str(), 1);
    return {};
  }

  void stopDisplay() {
    if (display_pid_ <= 0) return;
    ::kill(display_pid_, SIGTERM);
    const auto end = std::chrono::steady_clock::now() + kDisplayStopLimit;
    int status = 0;
    while (::waitpid(display_pid_, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() >= end) {
        ::kill(display_pid_, SIGKILL);
        ::waitpid(display_pid_, &status, 0);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    display_pid_ = -1;
    ::unsetenv("DISPLAY");
  }

  // The web engine's processes end on their own once the shell that started
  // them is gone; they are waited for (and ended if they hang) before the
  // display and the profile they use go away, so none outlives the test.
  void endChildren() const {
    const auto end = std::chrono::steady_clock::now() + kChildrenEndLimit;
    std::vector<pid_t> left = children();
    while (!left.empty() && std::chrono::steady_clock::now() < end) {
      for (const pid_t pid : left) ::waitpid(pid, nullptr, WNOHANG);
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      left = children();
    }
    for (const pid_t pid : left) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
    }
  }

  // This process's children but the display server.
  std::vector<pid_t> children() const {
    std::vector<pid_t> found;
    const pid_t self = ::getpid();
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator("/proc", ignored)) {
      const std::string name = entry.path().filename();
      if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
      std::ifstream stat(entry.path() / "stat");
      std::string line;
      std::getline(stat, line);
      // pid (command) state ppid ...: the command may hold spaces and parentheses.
      const auto close = line.rfind(')');
      if (close == std::string::npos) continue;
      std::istringstream rest(line.substr(close + 1));
      std::string state;
      pid_t parent = 0;
      rest >> state >> parent;
      const pid_t pid = static_cast<pid_t>(std::stol(name));
      if (parent == self && pid != display_pid_) found.push_back(pid);
    }
    return found;
  }

  fs::path folder_;
  bool inherited_ = false;
  pid_t display_pid_ = -1;
};

class SessionEnvironment final : public ::testing::Environment {
 public:
  void SetUp() override { PrivateSession::instance().start(); }
  void TearDown() override { PrivateSession::instance().stop(); }
};

class EmptyFoldersBeforeEachTest final : public ::testing::EmptyTestEventListener {
 public:
  void OnTestStart(const ::testing::TestInfo&) override { PrivateSession::instance().emptyUserFolders(); }
};

[[maybe_unused]] const bool kRegistered = [] {
  ::testing::AddGlobalTestEnvironment(new SessionEnvironment);
  ::testing::UnitTest::GetInstance()->listeners().Append(new EmptyFoldersBeforeEachTest);
  return true;
}();

}  // namespace

const fs::path& profileFolder() {
  return PrivateSession::instance().folder();
}

std::string usePrivateDisplay() {
  return PrivateSession::instance().useDisplay();
}

}  // namespace korvel::host::testing
