/*
 * Tests the asset table built from brotli-packed records. The embedded records must match the
 * page's build output file for file and byte for byte. Content types must follow the extension,
 * and request paths must become table keys. Missing keys, wrong sizes, damaged data and bad keys
 * must each be refused. pack compresses test bytes with the brotli encoder, so that records can be
 * built here apart from the embedded table.
 */
#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "asset_table.hpp"
#include "test_files.hpp"

namespace korvel::host {
namespace {

namespace fs = std::filesystem;

std::vector<unsigned char> pack(std::string_view raw) {
  // MaxCompressedSize bounds the packed length for this input. size goes in as the buffer's room
  // and comes back as the length written, which the resize keeps.
  std::vector<unsigned char> out(BrotliEncoderMaxCompressedSize(raw.size()) + 16);
  std::size_t size = out.size();
  EXPECT_TRUE(BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, raw.size(),
                                    reinterpret_cast<const std::uint8_t*>(raw.data()), &size, out.data()));
  out.resize(size);
  return out;
}

TEST(EmbeddedAssets, EveryRecordUnpacksToTheBuildOutputByteForByte) {
  // The test fails at once when the build output is missing, rather than comparing against an
  // empty folder.
  const fs::path dist = KORVEL_DIST_DIR;
  ASSERT_TRUE(fs::is_regular_file(dist / "index.html")) << "the page's build output is missing: " << dist;
  const AssetTable table(embeddedAssetRecords());

  // Keys are formed as the table's are: a slash followed by the relative path with forward
  // slashes, so dist/assets/app.js becomes /assets/app.js.
  std::set<std::string> on_disk;
  for (const auto& entry : fs::recursive_directory_iterator(dist)) {
    if (entry.is_regular_file())
      on_disk.insert(std::string("/").append(fs::relative(entry.path(), dist).generic_string()));
  }
  // The table refuses duplicate keys, so equal counts plus every key found on disk mean the two
  // sets are the same.
  EXPECT_EQ(table.size(), on_disk.size());
  std::size_t packed = 0, unpacked = 0;
  for (const auto& record : embeddedAssetRecords()) {
    ASSERT_TRUE(on_disk.contains(std::string(record.key))) << record.key << " is not in the build output";
    const auto asset = table.load(record.key);
    ASSERT_TRUE(asset.has_value());
    // substr(1) drops the key's leading slash; an absolute right-hand side would replace dist
    // instead of being joined to it.
    EXPECT_EQ(asset->bytes, testing::readFile(dist / std::string(record.key.substr(1)))) << record.key;
    packed += record.brotli.size();
    unpacked += record.size;
  }
  // Every record is stored compressed; text-heavy output shrinks well.
  EXPECT_LT(packed, unpacked);
  ASSERT_NE(table.find("/index.html"), nullptr);
  EXPECT_EQ(table.load("/index.html")->content_type, "text/html; charset=utf-8");
}

TEST(EmbeddedAssets, ScriptsAndTheWebAssemblyModuleCarryTheirTypes) {
  // Only these three extensions are checked here; records of other kinds are skipped.
  for (const auto& record : embeddedAssetRecords()) {
    const std::string_view key = record.key;
    if (key.ends_with(".wasm")) {
      EXPECT_EQ(contentTypeFor(key), "application/wasm") << key;
    } else if (key.ends_with(".js")) {
      EXPECT_EQ(contentTypeFor(key), "text/javascript; charset=utf-8") << key;
    } else if (key.ends_with(".css")) {
      EXPECT_EQ(contentTypeFor(key), "text/css; charset=utf-8") << key;
    }
  }
}

TEST(AssetTable, ContentTypesByKind) {
  const std::pair<const char*, const char*> cases[] = {
      {"/index.html", "text/html; charset=utf-8"},
      {"/assets/index-1a2b3c4d.css", "text/css; charset=utf-8"},
      {"/assets/worker-1a2b3c4d.js", "text/javascript; charset=utf-8"},
      {"/assets/korvel_engine.wasm", "application/wasm"},
      {"/examples/wall-section.korv.json", "application/json"},
      {"/examples/sample-sill_CMA.thmx", "application/xml"},
      {"/favicon.svg", "image/svg+xml"},
      {"/favicon.png", "image/png"},
      {"/favicon.ico", "image/x-icon"},
      {"/apple-touch-icon.PNG", "image/png"},
      {"/LICENSE", "application/octet-stream"},
      {"/assets/.hidden", "application/octet-stream"},
  };
  // Matching is by extension without regard to case, as "PNG" shows. An unknown extension and a
  // name that is only a dot-suffix both fall back to octet-stream.
  for (const auto& [key, type] : cases) EXPECT_EQ(contentTypeFor(key), type) << key;
}

TEST(AssetTable, RequestPathsBecomeKeys) {
  // Query and fragment are cut, and percent escapes are decoded before "." and ".." are resolved.
  // ".." never climbs above the root, and a path that is empty or ends in "/" maps to index.html.
  // A bad escape, a NUL, or a backslash, raw or encoded, gives nothing.
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"", "/index.html"},
      {"/", "/index.html"},
      {"/index.html", "/index.html"},
      {"/index.html?lang=pl", "/index.html"},
      {"/assets/app.js?v=3#top", "/assets/app.js"},
      {"/examples/wall-section.korv.json", "/examples/wall-section.korv.json"},
      {"/examples/", "/examples/index.html"},
      {"/assets/../index.html", "/index.html"},
      {"/./assets//app.js", "/assets/app.js"},
      {"/../../etc/passwd", "/etc/passwd"},
      {"/%2e%2e/%2E%2E/etc/passwd", "/etc/passwd"},
      {"/assets/a%20b.js", "/assets/a b.js"},
      {"/bad%zz", std::nullopt},
      {"/truncated%2", std::nullopt},
      {"/nul%00.html", std::nullopt},
      {"/back\\slash", std::nullopt},
      {"/back%5cslash", std::nullopt},
  };
  for (const auto& [path, key] : cases) EXPECT_EQ(assetKeyForPath(path), key) << path;
}

TEST(AssetTable, LooksUpUnpacksAndAnswersNothingForMissingKeys) {
  const std::string page = "<!doctype html><title>Korvel</title>";
  const auto packed_page = pack(page);
  const std::string wasm("\0asm\1\0\0\0", 8);
  const auto packed_wasm = pack(wasm);
  const AssetRecord records[] = {{"/index.html", packed_page, page.size()},
                                 {"/assets/korvel_engine.wasm", packed_wasm, wasm.size()}};
  const AssetTable table(records);
  EXPECT_EQ(table.size(), 2u);
  EXPECT_EQ(table.load("/index.html")->bytes, page);
  EXPECT_EQ(table.load("/assets/korvel_engine.wasm")->bytes, wasm);
  EXPECT_EQ(table.load("/assets/korvel_engine.wasm")->content_type, "application/wasm");
  // Keys are exact: no file-system fallback, no case folding.
  for (const char* missing :
       {"/examples/missing.korv.json", "/INDEX.HTML", "index.html", "/etc/passwd", ""}) {
    EXPECT_FALSE(table.load(missing).has_value()) << missing;
  }
}

TEST(AssetTable, CorruptOrMalformedRecordsAreRefused) {
  const std::string text = "body { color: red }";
  auto packed = pack(text);
  // A declared size either above or below the unpacked length throws.
  const AssetRecord wrong_size[] = {{"/a.css", packed, text.size() + 1}};
  EXPECT_THROW(AssetTable(wrong_size).load("/a.css"), std::runtime_error);
  const AssetRecord too_small[] = {{"/a.css", packed, text.size() - 1}};
  EXPECT_THROW(AssetTable(too_small).load("/a.css"), std::runtime_error);
  // Halving the packed bytes leaves a stream the decoder cannot finish.
  packed.resize(packed.size() / 2);  // cut short
  const AssetRecord corrupt[] = {{"/a.css", packed, text.size()}};
  EXPECT_THROW(AssetTable(corrupt).load("/a.css"), std::runtime_error);

  // Duplicate and relative keys are refused while the table is built, before any record is
  // unpacked.
  const AssetRecord duplicate[] = {{"/a.css", packed, 1}, {"/a.css", packed, 1}};
  EXPECT_THROW(AssetTable{duplicate}, std::runtime_error);
  const AssetRecord relative[] = {{"a.css", packed, 1}};
  EXPECT_THROW(AssetTable{relative}, std::runtime_error);
}

}  // namespace
}  // namespace korvel::host
