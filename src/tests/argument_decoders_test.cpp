/*
 * Tests the argument decoders, which read numbers and strings from a scanned JSON slice. Every
 * double must match, bit for bit, what nlohmann::json parses from the same token. The integer
 * decoders must refuse bad input with the exact messages given. Overlong arguments must be refused
 * by their size, without their text being quoted. sliceOf scans the text with a limit of 64, and
 * errorOf gives a DecodeError's message, or an empty string when the value decoded.
 */
#include "argument_decoders.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>

#include <nlohmann/json.hpp>

namespace korvel::host {
namespace {

JsonSlice sliceOf(const std::string& text) {
  // std::get throws when the scan answers anything but a JsonSlice, which fails the test.
  return std::get<JsonSlice>(scanJson(text, 64));
}

std::string errorOf(const auto& decoded) {
  const auto* failed = std::get_if<DecodeError>(&decoded);
  return failed ? failed->message : "";
}

// Numbers are read straight from the text, not through the JSON parser; each
// must come out as the parser would read it, to the bit.
TEST(ArgumentDecoders, NumbersReadAsTheJsonParserReadsThem) {
  // The tokens cover negative zero, underflow to zero, the smallest subnormal, the smallest normal
  // and the largest finite double. They also cover 2^53+1, which must round, the u64 maximum and
  // one past it, an integer below the i64 minimum, and a mantissa longer than a double holds.
  const char* tokens[] = {
      "0",
      "-0",
      "1",
      "-1",
      "0.1",
      "-2.5e-3",
      "1E2",
      "1e-400",
      "4.9e-324",
      "2.2250738585072014e-308",
      "1.7976931348623157e308",
      "9007199254740993",
      "18446744073709551615",
      "18446744073709551616",
      "-9223372036854775809",
      "123456789012345678901234567890.5e-10",
  };
  for (const char* token : tokens) {
    const std::string list = std::string("[") + token + "]";
    const auto decoded = decodeF64List(sliceOf(list), 8);
    ASSERT_TRUE(std::holds_alternative<std::vector<double>>(decoded)) << token << ": " << errorOf(decoded);
    const double expected = nlohmann::json::parse(token).get<double>();
    const double got = std::get<std::vector<double>>(decoded).at(0);
    // Comparing bits rather than values keeps -0 apart from 0 and shows a one-ulp difference.
    EXPECT_EQ(std::bit_cast<std::uint64_t>(got), std::bit_cast<std::uint64_t>(expected)) << token;
    const auto single = decodeF64(sliceOf(token));
    EXPECT_EQ(std::bit_cast<std::uint64_t>(std::get<double>(single)), std::bit_cast<std::uint64_t>(expected));
  }
  // 1e400 overflows a double and is refused, while 1e-400 above reads as zero.
  EXPECT_EQ(errorOf(decodeF64List(sliceOf("[1, 1e400]"), 8)),
            "invalid value: `1e400` is out of range, expected f64");
  EXPECT_EQ(errorOf(decodeF64(sliceOf("-1e400"))), "invalid value: `-1e400` is out of range, expected f64");
}

TEST(ArgumentDecoders, IndicesAndCountsKeepTheirRefusals) {
  struct Case {
    const char* token;
    std::uint64_t value;  // when accepted
    const char* error;    // else
  };
  // A u32 takes only integer tokens. "1.0" and "1e2" count as floats by their form even though
  // they are whole, and a value past u64 is reported as the float it parses to.
  const Case u32_cases[] = {
      {"0", 0, ""},
      {"-0", 0, ""},
      {"4294967295", 4294967295u, ""},
      {"4294967296", 0, "invalid value: integer `4294967296`, expected u32"},
      {"-1", 0, "invalid value: integer `-1`, expected u32"},
      {"1.0", 0, "invalid type: floating point `1.0`, expected u32"},
      {"1e2", 0, "invalid type: floating point `100.0`, expected u32"},
      {"18446744073709551616", 0, "invalid type: floating point `1.8446744073709552e+19`, expected u32"},
      {"1e400", 0, "invalid value: `1e400` is out of range, expected u32"},
      {"\"7\"", 0, "invalid type: string \"7\", expected u32"},
      {"[7]", 0, "invalid type: a sequence, expected u32"},
  };
  for (const Case& c : u32_cases) {
    const auto decoded = decodeU32List(sliceOf(std::string("[") + c.token + "]"), 8);
    EXPECT_EQ(errorOf(decoded), c.error) << c.token;
    // An empty expected error marks an accepted case, and only then is the value read.
    if (*c.error == '\0') {
      EXPECT_EQ(std::get<std::vector<std::uint32_t>>(decoded).at(0), c.value) << c.token;
    }
  }
  EXPECT_EQ(std::get<std::uint64_t>(decodeU64(sliceOf("18446744073709551615"))), 18446744073709551615u);
  EXPECT_EQ(errorOf(decodeU64(sliceOf("-5"))), "invalid value: integer `-5`, expected u64");
  EXPECT_EQ(errorOf(decodeU64(sliceOf("12.5"))), "invalid type: floating point `12.5`, expected u64");
}

TEST(ArgumentDecoders, LongArgumentsAreRefusedUnreadWithoutQuotingThem) {
  // Too many elements: refused by the count the scan found, nothing decoded.
  EXPECT_EQ(errorOf(decodeF64List(sliceOf("[1,2,3,4]"), 3)),
            "4 values, more than the 3 this argument can hold");
  EXPECT_EQ(errorOf(decodeU32List(sliceOf("[1,2,3,4]"), 3)),
            "4 values, more than the 3 this argument can hold");
  // A long text where a list or a number belongs is named, not quoted.
  const std::string long_text = "\"" + std::string(5000, 'a') + "\"";
  EXPECT_EQ(errorOf(decodeF64List(sliceOf(long_text), 3)),
            "invalid type: a string of 5002 bytes, expected a sequence of f64");
  EXPECT_EQ(errorOf(decodeF64List(sliceOf("[" + long_text + "]"), 3)),
            "invalid type: a string of 5002 bytes, expected f64");
  EXPECT_EQ(errorOf(decodeString(sliceOf(long_text), 1000)),
            "5002 bytes, more than the 1000 this argument can take");
  EXPECT_EQ(std::get<std::string>(decodeString(sliceOf("\"/plans/a\\u0020b.dwg\""), 1000)), "/plans/a b.dwg");
  // 2001 digits are above the 1024-byte limit that decodeU64 reports, and the refusal names only
  // the length.
  const std::string long_number = "1" + std::string(2000, '0');
  EXPECT_EQ(errorOf(decodeU64(sliceOf(long_number))),
            "2001 bytes, more than the 1024 this argument can take");
}

}  // namespace
}  // namespace korvel::host
