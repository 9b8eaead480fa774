// Runs a callable that must fail with an EngineFailure and hands back its error.
#pragma once

#include <gtest/gtest.h>

#include <optional>

#include "korvel/engine/common/errors.hpp"

namespace korvel::engine::testing {

template <class Body>
std::optional<EngineError> failureOf(Body&& body) {
  try {
    body();
  } catch (const EngineFailure& failure) {
    return failure.error();
  }
  return std::nullopt;
}

}  // namespace korvel::engine::testing
