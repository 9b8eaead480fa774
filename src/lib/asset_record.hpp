// One file of the page's build output, stored Brotli-compressed in the
// program. The table of them is generated at build time.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

namespace korvel::host {

struct AssetRecord {
  std::string_view key;                   // the path as the page asks for it, beginning with "/"
  std::span<const unsigned char> brotli;  // the compressed bytes
  std::size_t size;                       // the unpacked size
};

// The records compiled into the program, sorted by key.
std::span<const AssetRecord> embeddedAssetRecords();

// The embedded 512 x 512 window icon (PNG).
std::span<const unsigned char> appIconPng();

}  // namespace korvel::host
