// The page's files as the web view asks for them: request path -> key ->
// unpacked bytes and content type. Read-only; nothing here touches the file
// system, so no request can reach a file outside the table.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

#include "asset_record.hpp"

namespace korvel::host {

struct Asset {
  std::string bytes;
  std::string_view content_type;
};

class AssetTable {
 public:
  explicit AssetTable(std::span<const AssetRecord> records);

  std::size_t size() const { return index_.size(); }
  const AssetRecord* find(std::string_view key) const;

  // Unpacks the record for the key; nothing when the table does not hold it.
  // Throws std::runtime_error when a record's data is corrupt.
  std::optional<Asset> load(std::string_view key) const;

 private:
  std::unordered_map<std::string_view, const AssetRecord*> index_;
};

// The key for a request path ("/assets/x.js?v=1" -> "/assets/x.js"): query
// and fragment dropped, percent escapes decoded, "." and ".." segments
// resolved without climbing above the root, "/" -> "/index.html". Nothing for
// a path that cannot name an asset (bad escapes, NUL or backslash).
std::optional<std::string> assetKeyForPath(std::string_view request_path);

// The content type sent for a key, by its extension.
std::string_view contentTypeFor(std::string_view key);

// Unpacks Brotli data of a known size; throws std::runtime_error when the
// data is corrupt or its size differs.
std::string brotliUnpack(std::span<const unsigned char> packed, std::size_t size);

}  // namespace korvel::host
