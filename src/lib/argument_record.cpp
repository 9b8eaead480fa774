/*
 * Builds a record of the call's arguments as decoded keys paired with slices of the JSON text,
 * while keeping that text alive through a shared pointer so the slices stay valid. `fromJson`
 * writes a value out and scans it the same way, `find` looks a key up, and `parsedSlice` parses
 * one slice on demand.
 */
#include "argument_record.hpp"

#include <limits>

namespace korvel::host {

ArgumentRecord::ArgumentRecord(std::shared_ptr<const std::string> message, const JsonSlice& args)
    : text_(std::move(message)) {
  for (const JsonMember& member : membersOf(args, kMaxArguments)) {
    // A key that `decodedKey` cannot return within kMaxArgumentKeyBytes is dropped, so a lookup
    // treats that argument as absent.
    if (auto key = decodedKey(member.key_text, kMaxArgumentKeyBytes)) {
      members_.emplace_back(std::move(*key), member.value);
    }
  }
}

ArgumentRecord ArgumentRecord::fromJson(const nlohmann::json& args) {
  auto text = std::make_shared<const std::string>(args.dump());
  const auto scanned = scanJson(*text, std::numeric_limits<std::size_t>::max());
  if (const auto* slice = std::get_if<JsonSlice>(&scanned)) return ArgumentRecord(text, *slice);
  // Text that fails the scan gives the empty record.
  return {};
}

const JsonSlice* ArgumentRecord::find(std::string_view key) const {
  // Searching from the back makes the last of several members with the same key the one found.
  for (auto it = members_.rbegin(); it != members_.rend(); ++it) {
    if (it->first == key) return &it->second;
  }
  return nullptr;
}

nlohmann::json parsedSlice(const JsonSlice& slice) {
  return nlohmann::json::parse(slice.text, nullptr, false);
}

}  // namespace korvel::host
