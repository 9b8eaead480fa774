// The answer of an operation that can fail without throwing: the value on
// success, otherwise the text the user (or the page's promise) gets.
#pragma once

#include <string>
#include <utility>

namespace korvel {

template <class T>
struct Result {
  bool ok = false;
  T value{};          // on success
  std::string error;  // otherwise

  static Result success(T v) { return Result{true, std::move(v), {}}; }
  static Result failure(std::string text) { return Result{false, T{}, std::move(text)}; }
};

}  // namespace korvel
