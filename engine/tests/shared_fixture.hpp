// The cases the engine's tests share with the page's, read from tests/fixtures/.
#pragma once

#include <fstream>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>

namespace korvel::engine::testing {

inline nlohmann::json readSharedFixture(const std::string& name) {
  const std::string path = std::string(KORVEL_SOURCE_DIR) + "/tests/fixtures/" + name;
  std::ifstream in(path);
  if (!in) throw std::runtime_error("cannot read " + path);
  return nlohmann::json::parse(in);
}

}  // namespace korvel::engine::testing
