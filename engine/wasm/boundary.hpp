// The WebAssembly boundary: every bound function runs inside `guarded`, so that
// a failure reaches the page as a plain value {ok: false, message, errorType,
// ...} and never as a C++ exception (whose message would not survive).
#pragma once

#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <exception>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "korvel/engine/common/errors.hpp"

namespace korvel::wasm {

inline emscripten::val errorValue(const engine::EngineError& error) {
  emscripten::val out = emscripten::val::object();
  out.set("ok", false);
  out.set("message", error.message);
  out.set("errorType", std::string(engine::errorTypeName(error.type)));
  if (error.nodeIndex) out.set("nodeIndex", static_cast<double>(*error.nodeIndex));
  if (error.iterations) out.set("iterations", static_cast<double>(*error.iterations));
  if (error.residual) out.set("residual", *error.residual);
  return out;
}

inline emscripten::val plainError(std::string message) {
  return errorValue(engine::EngineError{engine::ErrorType::Unknown, std::move(message), {}, {}, {}});
}

// Runs `body`, which returns the success value (an object that gets ok: true).
template <class Body>
emscripten::val guarded(Body&& body) {
  try {
    emscripten::val out = body();
    out.set("ok", true);
    return out;
  } catch (const engine::EngineFailure& failure) {
    return errorValue(failure.error());
  } catch (const std::bad_alloc&) {
    return plainError("Out of memory");
  } catch (const std::length_error&) {
    // A size no container can hold ("vector" is all the library says).
    return plainError("Out of memory: the model is too large for the engine's memory");
  } catch (const std::exception& e) {
    return plainError(e.what());
  } catch (...) {
    return plainError("Unknown engine failure");
  }
}

// Copies a typed array (or array of numbers) from JavaScript into a vector.
template <class T>
std::vector<T> vectorFrom(const emscripten::val& array) {
  return emscripten::convertJSArrayToNumberVector<T>(array);
}

// A typed array owned by JavaScript (its own buffer, so it can be transferred).
template <class T>
emscripten::val typedArray(const std::vector<T>& data) {
  return emscripten::val(emscripten::typed_memory_view(data.size(), data.data()))
      .call<emscripten::val>("slice");
}

}  // namespace korvel::wasm
