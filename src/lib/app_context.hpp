// The application context: configuration, resolved grants and the embedded
// asset table, built once at start-up and never changed afterwards.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "app_config.hpp"
#include "asset_table.hpp"
#include "grants.hpp"

namespace korvel::host {

struct AppContext {
  const AppConfig& config;
  GrantTable grants;
  AssetTable assets;
};

// Throws when the table is malformed (duplicate or ill-formed keys).
std::unique_ptr<AppContext> buildAppContext(std::span<const AssetRecord> records);

// The context is built on a thread of its own with this stack.
inline constexpr std::size_t kContextThreadStack = std::size_t{8} << 20;

// Runs `work` on a new thread with an 8 MiB stack and waits for it. Answers
// the system's error text when the thread cannot be created.
std::optional<std::string> runOnContextThread(const std::function<void()>& work);

}  // namespace korvel::host
