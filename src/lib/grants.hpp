// The operations of the desktop shell's services that the page may call,
// compiled into the program. A call is allowed only when a grant with its key
// exists, the caller is the window "main" and the page is the local one.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>

namespace korvel::host {

struct GrantRecord {
  std::string_view service;
  std::string_view operation;
};

// Every grant record for the window "main", grouped by service.
std::span<const GrantRecord> grantRecords();

// Grants that name something the Linux desktop does not have (macOS menu bar
// and tray specifics). They stay in the table but every call is refused.
std::span<const std::string_view> grantsMeaninglessOnLinux();

// "plugin:" + service + "|" + operation.
std::string grantKey(std::string_view service, std::string_view operation);

enum class GrantDecision {
  Allowed,
  NotGranted,    // no grant with that key
  WrongWindow,   // the caller is not the window "main"
  NotLocal,      // the page is not the one served from the embedded assets
  NamesNothing,  // a scope entry, which grants no operation
  NotOnLinux,    // granted, but meaningless on this platform
};

class GrantTable {
 public:
  GrantTable();

  GrantDecision decide(std::string_view key, std::string_view window_label, bool local_page) const;
  std::size_t size() const { return keys_.size(); }

 private:
  std::unordered_set<std::string> keys_;
};

// The refusal text of the page's promise for a decision other than `Allowed`.
std::string refusalText(GrantDecision decision, std::string_view key);

}  // namespace korvel::host
