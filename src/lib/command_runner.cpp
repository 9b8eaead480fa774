#include "command_runner.hpp"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <utility>

namespace korvel::host {

struct CommandRunner::State {
  std::mutex mutex;
  std::condition_variable wake;
  std::condition_variable ended_signal;
  std::deque<std::pair<Work, Answer>> queue;
  bool stopping = false;
  bool ended = false;
  std::stop_source stop;
  ToWindow to_window;
};

void CommandRunner::runCommands(const std::shared_ptr<State>& state) {
  for (;;) {
    std::pair<Work, Answer> next;
    {
      std::unique_lock lock(state->mutex);
      state->wake.wait(lock, [&] { return state->stopping || !state->queue.empty(); });
      if (state->stopping) break;
      next = std::move(state->queue.front());
      state->queue.pop_front();
    }
    std::string reply = next.first(state->stop.get_token());
    {
      const std::lock_guard lock(state->mutex);
      if (state->stopping) break;
    }
    state->to_window(
        [answer = std::move(next.second), reply = std::move(reply)]() mutable { answer(std::move(reply)); });
  }
  const std::lock_guard lock(state->mutex);
  state->ended = true;
  state->ended_signal.notify_all();
}

CommandRunner::CommandRunner(ToWindow to_window) : state_(std::make_shared<State>()) {
  state_->to_window = std::move(to_window);
  // The thread holds the state too: if it is ever left running, nothing it
  // uses goes away under it.
  thread_ = std::thread([state = state_] { runCommands(state); });
}

CommandRunner::~CommandRunner() {
  waitUntilStopped(kStopWait);
}

void CommandRunner::submit(Work work, Answer answer) {
  {
    const std::lock_guard lock(state_->mutex);
    if (state_->stopping) return;
    state_->queue.emplace_back(std::move(work), std::move(answer));
  }
  state_->wake.notify_one();
}

void CommandRunner::stop() {
  std::deque<std::pair<Work, Answer>> dropped;
  {
    const std::lock_guard lock(state_->mutex);
    state_->stopping = true;
    dropped.swap(state_->queue);
  }
  state_->stop.request_stop();
  state_->wake.notify_all();
}

bool CommandRunner::waitUntilStopped(std::chrono::milliseconds limit) {
  if (!thread_.joinable()) return true;
  stop();
  bool ended = false;
  {
    std::unique_lock lock(state_->mutex);
    ended = state_->ended_signal.wait_for(lock, limit, [this] { return state_->ended; });
  }
  if (ended) {
    thread_.join();
  } else {
    thread_.detach();
  }
  return ended;
}

}  // namespace korvel::host
