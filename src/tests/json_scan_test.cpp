#include "json_scan.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace korvel::host {
namespace {

// The scan accepts exactly what the JSON parser accepts (a number beyond the
// range of a double aside, which the decoders answer), so that nothing it lets
// through fails to parse later, and nothing the parser takes is refused.
TEST(JsonScan, AcceptsWhatTheParserAccepts) {
  const char* texts[] = {
      R"({"key":"k","cmd":"x","args":{}})",
      " [1, -0, 0.5, 1e5, 1E-5, -12.75e+3, true, false, null] ",
      R"("esc \" \\ \/ \b \f \n \r \t \u00e9 \ud83d\ude00")",
      "\"z\xC5\xBC\xC3\xB3\xC5\x82\xC4\x87 \xF0\x9F\x98\x80\"",
      "{}",
      "[]",
      "[[[]]]",
      R"({"a":{"b":[{"c":null}]}})",
      // Malformed:
      "",
      "   ",
      "{",
      "[1,]",
      "[1 2]",
      "{\"a\" 1}",
      "{\"a\":1,}",
      "{a:1}",
      "01",
      "1.",
      ".5",
      "1e",
      "+1",
      "-",
      "NaN",
      "Infinity",
      "tru",
      "nulls",
      "[1]x",
      "\"unterminated",
      "\"tab\tinside\"",
      R"("\x41")",
      R"("\u12")",
      R"("\ud800")",
      R"("\udc00")",
      R"("\ud800\u0041")",
      "\"\xFF\"",
      "\"\xC0\xAF\"",
      "\"\xED\xA0\x80\"",
      "\"\xF4\x90\x80\x80\"",
      "{\"a\":1}{}",
  };
  for (const char* text : texts) {
    const bool parses = !nlohmann::json::parse(text, nullptr, false).is_discarded();
    const auto scanned = scanJson(text, 64);
    EXPECT_EQ(std::holds_alternative<JsonSlice>(scanned), parses) << text;
  }
}

TEST(JsonScan, FindsMembersAndCountsElements) {
  const std::string text = R"( {"key" : "k", "args": {"values": [1, 2.5, [3, 4], {"x": 5}], "n": 4,
                               "path": "/a b", "ke\u0079": true}, "cmd":"solve_gpu"} )";
  std::vector<JsonMember> members;
  const auto scanned = scanJson(text, 64, &members, 16);
  ASSERT_TRUE(std::holds_alternative<JsonSlice>(scanned));
  const JsonSlice whole = std::get<JsonSlice>(scanned);
  EXPECT_EQ(whole.kind, JsonKind::Object);
  EXPECT_EQ(whole.elements, 3u);
  ASSERT_EQ(members.size(), 3u);
  EXPECT_EQ(members[0].key_text, "\"key\"");
  EXPECT_EQ(members[0].value.text, "\"k\"");
  EXPECT_EQ(members[2].value.text, "\"solve_gpu\"");

  const JsonSlice& args = members[1].value;
  EXPECT_EQ(args.elements, 4u);
  const auto inner = membersOf(args, 64);
  ASSERT_EQ(inner.size(), 4u);
  EXPECT_EQ(decodedKey(inner[3].key_text, 256), "key") << "escapes in keys are decoded";
  EXPECT_EQ(inner[1].value.text, "4");
  EXPECT_EQ(inner[1].value.kind, JsonKind::Number);
  EXPECT_EQ(inner[3].value.kind, JsonKind::Boolean);

  const JsonSlice& values = inner[0].value;
  EXPECT_EQ(values.kind, JsonKind::Array);
  EXPECT_EQ(values.elements, 4u) << "nested elements count once";
  std::vector<std::string_view> elements;
  JsonElements walk(values);
  while (const auto element = walk.next()) elements.push_back(element->text);
  EXPECT_EQ(elements, (std::vector<std::string_view>{"1", "2.5", "[3, 4]", R"({"x": 5})"}));

  // Only as many members as asked for are kept; the count is whole.
  std::vector<JsonMember> first;
  const auto capped = scanJson(text, 64, &first, 1);
  EXPECT_EQ(std::get<JsonSlice>(capped).elements, 3u);
  EXPECT_EQ(first.size(), 1u);
  EXPECT_EQ(membersOf(args, 2).size(), 2u);
  EXPECT_EQ(decodedKey(std::string(300, 'k'), 256), std::nullopt) << "a key too long to name anything";
}

TEST(JsonScan, NestingBeyondTheLimitIsRefusedAsTooDeep) {
  const std::string deep = std::string(65, '[') + std::string(65, ']');
  const std::string limit = std::string(64, '[') + std::string(64, ']');
  EXPECT_EQ(std::get<ScanFault>(scanJson(deep, 64)), ScanFault::TooDeep);
  EXPECT_TRUE(std::holds_alternative<JsonSlice>(scanJson(limit, 64)));
  // Brackets in texts are not nesting.
  EXPECT_TRUE(std::holds_alternative<JsonSlice>(scanJson("[\"" + deep + "\"]", 2)));
}

}  // namespace
}  // namespace korvel::host
