// The argument record of one call as the page sent it: where each member's
// JSON text lies, found by the scan and not parsed, so that an operation
// parses only the arguments it uses, and only after measuring them.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "json_scan.hpp"

namespace korvel::host {

// Longer keys than this name no argument of any operation; they are skipped.
inline constexpr std::size_t kMaxArgumentKeyBytes = 256;
// No operation reads more than seven arguments; a record with more members
// than this is refused whole.
inline constexpr std::size_t kMaxArguments = 64;

class ArgumentRecord {
 public:
  ArgumentRecord() = default;  // no arguments
  // The record `args` as it lies in `message`, whose life the record shares.
  // A value that is not an object has no members; of one with more than
  // kMaxArguments only the first are kept.
  ArgumentRecord(std::shared_ptr<const std::string> message, const JsonSlice& args);
  // The record of a value, written out and scanned as a message's would be.
  static ArgumentRecord fromJson(const nlohmann::json& args);

  // The last member named `key`, or null.
  const JsonSlice* find(std::string_view key) const;

 private:
  std::shared_ptr<const std::string> text_;
  std::vector<std::pair<std::string, JsonSlice>> members_;
};

// A slice parsed whole; a discarded value when the parser refuses it (a
// number beyond the range of a double).
nlohmann::json parsedSlice(const JsonSlice& slice);

}  // namespace korvel::host
