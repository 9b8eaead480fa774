#include "command_runner.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <vector>

#include "bounded_wait.hpp"

namespace korvel::host {
namespace {

using namespace std::chrono_literals;

// This thread plays the window's: the runner hands it tasks through a queue
// that it works off while it waits.
class WindowThread {
 public:
  CommandRunner::ToWindow toWindow() {
    return [this](std::function<void()> task) {
      const std::lock_guard lock(mutex_);
      tasks_.push_back(std::move(task));
      wake_.notify_all();
    };
  }

  // Runs handed-over tasks until `done` holds (at most five seconds).
  bool runUntil(const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + 5s;
    while (!done()) {
      std::unique_lock lock(mutex_);
      if (!wake_.wait_until(lock, end, [&] { return !tasks_.empty(); })) return done();
      auto task = std::move(tasks_.front());
      tasks_.pop_front();
      lock.unlock();
      task();
    }
    return true;
  }

  // Runs what has been handed over so far.
  void runPending() {
    std::deque<std::function<void()>> now;
    {
      const std::lock_guard lock(mutex_);
      now.swap(tasks_);
    }
    for (auto& task : now) task();
  }

 private:
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> tasks_;
};

TEST(CommandRunner, RunsCommandsOneAtATimeInOrderOffTheWindowsThread) {
  WindowThread window;
  CommandRunner runner(window.toWindow());
  std::atomic<int> running{0}, most{0};
  std::vector<std::thread::id> ran_on;
  std::mutex ran_mutex;
  std::vector<std::string> answers;
  std::atomic<bool> release{false};
  const auto window_id = std::this_thread::get_id();
  for (const std::string name : {"a", "b", "c"}) {
    runner.submit(
        [&, name](const std::stop_token&) {
          most = std::max(most.load(), ++running);
          {
            const std::lock_guard lock(ran_mutex);
            ran_on.push_back(std::this_thread::get_id());
          }
          // The first waits until the window's thread has gone on past its submit.
          while (name == "a" && !release) std::this_thread::sleep_for(1ms);
          --running;
          return name;
        },
        [&](std::string reply) {
          EXPECT_EQ(std::this_thread::get_id(), window_id) << "answered on the window's thread";
          answers.push_back(reply);
        });
  }
  // Every submit returned while the first command was still held.
  EXPECT_TRUE(answers.empty());
  release = true;
  ASSERT_TRUE(window.runUntil([&] { return answers.size() == 3; }));
  EXPECT_EQ(answers, (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(most.load(), 1) << "commands never overlap";
  ASSERT_EQ(ran_on.size(), 3u);
  EXPECT_NE(ran_on[0], std::this_thread::get_id());
  EXPECT_EQ(ran_on[0], ran_on[1]);
  EXPECT_EQ(ran_on[1], ran_on[2]);
}

TEST(CommandRunner, StoppingEndsTheRunningCommandAndDropsTheQueued) {
  WindowThread window;
  CommandRunner runner(window.toWindow());
  std::atomic<bool> started{false}, second_ran{false};
  std::vector<std::string> answers;
  runner.submit(
      [&](const std::stop_token& stop) {
        started = true;
        while (!stop.stop_requested()) std::this_thread::sleep_for(1ms);
        return std::string("stopped");
      },
      [&](std::string reply) { answers.push_back(reply); });
  runner.submit([&](const std::stop_token&) { return (second_ran = true, std::string("second")); },
                [&](std::string reply) { answers.push_back(reply); });
  ASSERT_TRUE(testing::waitUntil([&] { return started.load(); })) << "the command never started";
  EXPECT_TRUE(runner.waitUntilStopped(5s));
  window.runPending();
  EXPECT_FALSE(second_ran);
  EXPECT_TRUE(answers.empty()) << "the page is gone: nothing is answered any more";
  // Nothing is taken after a stop.
  runner.submit([&](const std::stop_token&) { return (second_ran = true, std::string()); },
                [](std::string) {});
  EXPECT_FALSE(second_ran);
}

TEST(CommandRunner, ACommandThatIgnoresTheStopIsLeftRunningWithoutHoldingTheCaller) {
  auto release = std::make_shared<std::atomic<bool>>(false);
  auto finished = std::make_shared<std::atomic<bool>>(false);
  {
    WindowThread window;
    CommandRunner runner(window.toWindow());
    auto started = std::make_shared<std::atomic<bool>>(false);
    runner.submit(
        [release, finished, started](const std::stop_token&) {
          *started = true;
          while (!*release) std::this_thread::sleep_for(1ms);
          *finished = true;
          return std::string();
        },
        [](std::string) { ADD_FAILURE() << "answered after the stop"; });
    ASSERT_TRUE(testing::waitUntil([&] { return started->load(); })) << "the command never started";
    EXPECT_FALSE(runner.waitUntilStopped(100ms)) << "the stop wait is bounded";
  }
  // The runner is gone; the command still runs on its own and ends cleanly.
  EXPECT_FALSE(*finished);
  *release = true;
  EXPECT_TRUE(testing::waitUntil([&] { return finished->load(); })) << "the released command never ended";
}

}  // namespace
}  // namespace korvel::host
