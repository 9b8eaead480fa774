// Long loops split into runs, each run a call of its own, for WebAssembly:
// an engine there swaps in optimised code only when a function is next
// called, so a loop that runs once for a whole call stays unoptimised
// throughout the first call, while one spread over many calls speeds up
// early. The last, shorter run has a call site of its own: the WebAssembly
// optimiser folds a function called from only one place into its caller,
// whatever the source asks.
#pragma once

#include <cstddef>

namespace korvel::engine {

template <typename Body>
[[gnu::noinline]] void runOf(const Body& body, std::size_t first, std::size_t last) {
  for (std::size_t i = first; i < last; ++i) body(i);
}

// body(i) for i = 0 .. n - 1 in order, `run` at a time.
template <typename Body>
void inRuns(std::size_t n, std::size_t run, const Body& body) {
  std::size_t i = 0;
  for (; i + run <= n; i += run) runOf(body, i, i + run);
  if (i < n) runOf(body, i, n);
}

template <typename Step>
[[gnu::noinline]] bool stepOf(const Step& step) {
  return step();
}

// step() until it returns false, each step a call of its own (for work that
// comes as a queue rather than a count).
template <typename Step>
void inSteps(const Step& step) {
  if (!stepOf(step)) return;
  while (stepOf(step)) {
  }
}

}  // namespace korvel::engine
