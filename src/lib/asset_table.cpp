/*
 * Serves the page's embedded files. `assetKeyForPath` turns a request path into a key,
 * `AssetTable` indexes the records by that key, and `load` unpacks the matching record with
 * `brotliUnpack` and pairs it with the type from `contentTypeFor`. The index holds views of the
 * keys and pointers into `records`, so the storage behind that span must outlive the table.
 */
#include "asset_table.hpp"

#include <brotli/decode.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <stdexcept>
#include <vector>

namespace korvel::host {

// Every key is checked as it is added, so a bad table fails at construction and not at the first
// request for it.
AssetTable::AssetTable(std::span<const AssetRecord> records) {
  for (const auto& record : records) {
    if (record.key.empty() || record.key.front() != '/') {
      throw std::runtime_error("asset key does not begin with '/': " + std::string(record.key));
    }
    // `emplace` keeps the first record and returns false for a repeat, so any duplicate key stops
    // the build of the table.
    if (!index_.emplace(record.key, &record).second) {
      throw std::runtime_error("duplicate asset key: " + std::string(record.key));
    }
  }
}

const AssetRecord* AssetTable::find(std::string_view key) const {
  const auto it = index_.find(key);
  return it == index_.end() ? nullptr : it->second;
}

std::optional<Asset> AssetTable::load(std::string_view key) const {
  const AssetRecord* record = find(key);
  if (record == nullptr) return std::nullopt;
  return Asset{brotliUnpack(record->brotli, record->size), contentTypeFor(key)};
}

std::string brotliUnpack(std::span<const unsigned char> packed, std::size_t size) {
  std::string out(size, '\0');
  // `decoded` goes in as the capacity of `out` and comes back as the count actually written.
  std::size_t decoded = size;
  // Decoded in place: data longer than `size` does not fit and fails, shorter
  // data leaves `decoded` below it.
  const auto result = BrotliDecoderDecompress(packed.size(), packed.data(), &decoded,
                                              reinterpret_cast<std::uint8_t*>(out.data()));
  if (result != BROTLI_DECODER_RESULT_SUCCESS || decoded != size) {
    throw std::runtime_error("corrupt embedded asset data");
  }
  return out;
}

namespace {

// Returns -1 for any character that is not a hex digit; callers test for a negative value.
int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::optional<std::string> assetKeyForPath(std::string_view request_path) {
  std::string_view path = request_path;
  // The cut comes before decoding, so an escaped "%3F" stays part of the path and does not start a
  // query.
  if (const auto cut = path.find_first_of("?#"); cut != std::string_view::npos) path = path.substr(0, cut);

  std::string decoded;
  decoded.reserve(path.size());
  for (std::size_t i = 0; i < path.size(); ++i) {
    char c = path[i];
    if (c == '%') {
      // An escape needs two characters after the '%'; "/a%4" ends too soon and is refused.
      if (i + 2 >= path.size()) return std::nullopt;
      const int hi = hexValue(path[i + 1]);
      const int lo = hexValue(path[i + 2]);
      if (hi < 0 || lo < 0) return std::nullopt;
      // For example "%2F" gives '/', which then splits segments below, because decoding happens
      // before dot resolution.
      c = static_cast<char>(hi * 16 + lo);
      i += 2;
    }
    // The test runs on the decoded character, so "%00" and "%5C" are refused just as a literal
    // backslash is.
    if (c == '\0' || c == '\\') return std::nullopt;
    decoded.push_back(c);
  }

  // Resolve dot segments; ".." at the root stays at the root.
  std::vector<std::string_view> segments;
  std::string_view rest = decoded;
  bool trailing_slash = false;
  while (!rest.empty()) {
    const auto slash = rest.find('/');
    const std::string_view segment = rest.substr(0, slash);
    rest = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash + 1);
    // Only a path whose last segment ends with '/' counts. "/a/" yields segment "a" with nothing
    // left after its slash, so the key becomes "/a/index.html".
    trailing_slash = slash != std::string_view::npos && rest.empty();
    if (segment.empty() || segment == ".") continue;
    if (segment == "..") {
      if (!segments.empty()) segments.pop_back();
      continue;
    }
    segments.push_back(segment);
  }
  // The empty path, "/", "/." and "/a/.." all end up with no segments and map to the index page.
  if (segments.empty()) return std::string("/index.html");
  std::string key;
  for (const auto segment : segments) key.append("/").append(segment);
  if (trailing_slash) key.append("/index.html");
  return key;
}

std::string_view contentTypeFor(std::string_view key) {
  struct Kind {
    std::string_view extension;
    std::string_view type;
  };
  static constexpr auto kKinds = std::to_array<Kind>({
      {".html", "text/html; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
      {".mjs", "text/javascript; charset=utf-8"},
      {".wasm", "application/wasm"},
      {".json", "application/json"},
      {".map", "application/json"},
      {".thmx", "application/xml"},
      {".xml", "application/xml"},
      {".svg", "image/svg+xml"},
      {".png", "image/png"},
      {".ico", "image/x-icon"},
      {".jpg", "image/jpeg"},
      {".jpeg", "image/jpeg"},
      {".webp", "image/webp"},
      {".txt", "text/plain; charset=utf-8"},
      {".ttf", "font/ttf"},
      {".woff", "font/woff"},
      {".woff2", "font/woff2"},
  });
  const auto slash = key.rfind('/');
  // Only the last segment is searched for a dot, so "/v1.2/readme" has no extension and gets the
  // default type.
  const std::string_view name = slash == std::string_view::npos ? key : key.substr(slash + 1);
  const auto dot = name.rfind('.');
  if (dot == std::string_view::npos) return "application/octet-stream";
  // The extension is lowercased, so "LOGO.PNG" matches ".png". "x.tar.gz" is matched on ".gz"
  // alone.
  std::string extension(name.substr(dot));
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  for (const auto& kind : kKinds) {
    if (kind.extension == extension) return kind.type;
  }
  return "application/octet-stream";
}

}  // namespace korvel::host
