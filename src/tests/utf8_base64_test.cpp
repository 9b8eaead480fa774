#include <gtest/gtest.h>

#include "base64.hpp"
#include "utf8.hpp"

namespace korvel::host {
namespace {

TEST(Utf8, ValidityFollowsTheStandard) {
  const std::pair<std::string, bool> cases[] = {
      {"", true},
      {"plain ASCII", true},
      {"zażółć gęślą jaźń — °C λ", true},
      {"\xF0\x9F\x94\xA5", true},  // U+1F525
      {"\xEF\xBB\xBF"
       "BOM",
       true},
      {"\xC0\xAF", false},          // overlong '/'
      {"\xE0\x80\xAF", false},      // overlong
      {"\xED\xA0\x80", false},      // surrogate
      {"\xF4\x90\x80\x80", false},  // above U+10FFFF
      {"\xE9t\xE9", false},         // Latin-1
      {"\xE2\x82", false},          // cut short
      {std::string("nul\0inside", 10), true},
  };
  for (const auto& [text, valid] : cases) EXPECT_EQ(isValidUtf8(text), valid) << text;
}

TEST(Utf8, DisplayableTextKeepsEverythingAndEscapesControls) {
  const std::pair<std::string, std::string> cases[] = {
      {"plain", "plain"},
      // A NUL no longer ends the text: what follows it is shown too.
      {std::string("Unrecognized token '\0')", 23), "Unrecognized token '\\u0000')"},
      {"lines\n\tand\r\nbreaks", "lines\n\tand\r\nbreaks"},
      {"bell\x07 escape\x1B del\x7F", "bell\\u0007 escape\\u001b del\\u007f"},
      {"caf\xE9 \xC2\xB0"
       "C",
       "caf\xEF\xBF\xBD \xC2\xB0"
       "C"},
  };
  for (const auto& [text, shown] : cases) EXPECT_EQ(displayableText(text), shown) << text;
}

TEST(Utf8, LossyDecodingReplacesEachMaximalBadSubpart) {
  const std::string r = "\xEF\xBF\xBD";
  const std::pair<std::string, std::string> cases[] = {
      {"fine", "fine"},
      {"\xE9t\xE9", r + "t" + r},
      {"\xE2\x82"
       "x",
       r + "x"},                    // one replacement for a cut-short sequence
      {"\xF0\x80\x80", r + r + r},  // F0 80 is not a valid start pair
      {"\xED\xA0\x80", r + r + r},
      {"a\xFF"
       "b",
       "a" + r + "b"},
      {"line\n", "line\n"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(utf8Lossy(in), out) << in;
}

TEST(Base64, RoundTripsAndRefusesMalformedText) {
  for (const std::string& bytes : {std::string(), std::string("f"), std::string("fo"), std::string("foo"),
                                   std::string("\0\xFF\x10\x80", 4), std::string(1000, '\xAB')}) {
    const auto encoded = base64Encode(bytes);
    EXPECT_EQ(encoded.size() % 4, 0u);
    EXPECT_EQ(base64Decode(encoded), bytes);
  }
  EXPECT_EQ(base64Encode("foob"), "Zm9vYg==");
  for (const char* bad : {"Zm9", "Zm9v!===", "Z===", "Zm=v", "Zg==Zg==", "Zm9v\n"}) {
    EXPECT_FALSE(base64Decode(bad).has_value()) << bad;
  }
}

}  // namespace
}  // namespace korvel::host
