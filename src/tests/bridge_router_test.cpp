#include <gtest/gtest.h>

#include <deque>
#include <set>
#include <string>

#include "base64.hpp"
#include "bridge_router.hpp"
#include "navigation_policy.hpp"
#include "test_files.hpp"

namespace korvel::host {
namespace {

using nlohmann::json;
using testing::readFile;
using testing::TempDir;
using testing::writeFile;

// Answers dialogs with prepared paths, as a user would pick them.
class PreparedDialogs final : public DialogService {
 public:
  std::deque<std::optional<std::string>> picks;
  std::vector<std::string> messages;
  bool answer = true;

  void open(const OpenDialogRequest&, PathCallback done) override { next(std::move(done)); }
  void save(const SaveDialogRequest&, PathCallback done) override { next(std::move(done)); }
  void message(const std::string&, const std::string& text) override { messages.push_back(text); }
  void confirm(const std::string&, const std::string& text, bool, AnswerCallback done) override {
    messages.push_back(text);
    done(answer);
  }

 private:
  void next(PathCallback done) {
    auto pick = picks.empty() ? std::nullopt : picks.front();
    if (!picks.empty()) picks.pop_front();
    done(pick);
  }
};

class BridgeRouterTest : public ::testing::Test {
 protected:
  BridgeRouterTest()
      : dispatcher(CommandBackends{[] {
                                     return GpuProbe{false, {}, "No GPU adapter available"};
                                   },
                                   {},
                                   {}}),
        router("run-key", grants, files, dialogs, dispatcher, queries()) {}

  static ShellQueries queries() {
    ShellQueries q;
    q.window_title = [] { return std::string("Korvel — 2D Heat Transfer Analysis"); };
    q.inner_size = [] { return std::pair<int, int>{1280, 800}; };
    return q;
  }

  json send(const json& message, MessageOrigin origin = mainOrigin()) {
    return sendText(message.dump(), origin);
  }

  json sendText(const std::string& text, MessageOrigin origin = mainOrigin()) {
    int replies = 0;
    json answer;
    router.handle(text, origin, [&](std::string reply) {
      ++replies;
      answer = json::parse(reply);
    });
    EXPECT_EQ(replies, 1) << "every message is answered exactly once";
    return answer;
  }

  static json call(const std::string& cmd, json args = json::object(), const std::string& key = "run-key") {
    return json{{"key", key}, {"cmd", cmd}, {"args", std::move(args)}};
  }

  static MessageOrigin mainOrigin() { return {true, "korvel://app/index.html", "main"}; }

  GrantTable grants;
  FileService files;
  PreparedDialogs dialogs;
  CommandDispatcher dispatcher;
  BridgeRouter router;
  TempDir dir;
};

TEST_F(BridgeRouterTest, MessagesFromElsewhereAreRefusedUnread) {
  const MessageOrigin foreign[] = {{true, "https://example.com/", "main"},
                                   {true, "korvel://other/index.html", "main"},
                                   {true, "", "main"},
                                   {false, "korvel://app/index.html", "main"}};
  for (const auto& origin : foreign) {
    const auto answer = send(call("check_gpu"), origin);
    EXPECT_FALSE(answer["ok"].get<bool>()) << origin.page_uri;
    EXPECT_EQ(answer["error"], "message refused: it does not come from the application's own page");
  }
  EXPECT_EQ(send(call("check_gpu", {}, "guessed-key"))["error"],
            "message refused: not sent by the application's bridge");
  EXPECT_EQ(send(json{{"cmd", "check_gpu"}})["error"],
            "message refused: not sent by the application's bridge");
  EXPECT_EQ(sendText("not json")["error"], "message refused: not a JSON object");
  EXPECT_EQ(sendText("[1,2]")["error"], "message refused: not a JSON object");
}

TEST_F(BridgeRouterTest, OversizedMessagesAreRefused) {
  std::string huge(kMaxBridgeMessageBytes + 1, ' ');
  const auto answer = sendText(huge);
  EXPECT_FALSE(answer["ok"].get<bool>());
  EXPECT_EQ(answer["error"], "message refused: larger than 512 MiB");
}

TEST_F(BridgeRouterTest, CommandsAndUnknownNames) {
  const auto gpu = send(call("check_gpu"));
  EXPECT_FALSE(gpu["ok"].get<bool>());
  EXPECT_EQ(gpu["error"], "No GPU adapter available");
  EXPECT_EQ(send(call("check_GPU"))["error"], "Command check_GPU not found");
}

TEST_F(BridgeRouterTest, GrantsDecideWhatTheShellDoes) {
  EXPECT_EQ(send(call("plugin:window|title"))["value"], "Korvel — 2D Heat Transfer Analysis");
  EXPECT_EQ(send(call("plugin:window|inner_size"))["value"], (json{{"width", 1280}, {"height", 800}}));
  EXPECT_EQ(send(call("plugin:app|version"))["value"], "1.7.2");
  EXPECT_EQ(send(call("plugin:app|identifier"))["value"], "com.quenwald.korvel");
  const auto set_title = send(call("plugin:window|set_title", {{"value", "x"}}));
  EXPECT_FALSE(set_title["ok"].get<bool>());
  EXPECT_EQ(set_title["error"], "plugin:window|set_title not allowed: no grant for the window \"main\"");
  EXPECT_EQ(send(call("plugin:fs|remove", {{"path", "/tmp/x"}}))["error"],
            "plugin:fs|remove not allowed: no grant for the window \"main\"");
  EXPECT_EQ(send(call("plugin:tray|set_icon_as_template"))["error"],
            "plugin:tray|set_icon_as_template is not available on Linux");
}

// An operation whose key matched no grant would be refused before the table
// is consulted, and one listed twice would hide the first.
TEST(BridgeRouterOperations, EachProvidedOperationIsGrantedOnceForTheMainWindow) {
  const GrantTable grants;
  std::set<std::string> seen;
  for (const PluginOperation& op : pluginOperations()) {
    const std::string key = grantKey(op.service, op.operation);
    EXPECT_EQ(grants.decide(key, "main", true), GrantDecision::Allowed) << key;
    EXPECT_TRUE(seen.insert(key).second) << key << " is listed twice";
  }
  EXPECT_EQ(seen.size(), 21u);
}

TEST_F(BridgeRouterTest, OpenThenReadAndSaveThenWrite) {
  writeFile(dir / "wall.korv.json", "\xEF\xBB\xBF{\"version\":\"1.0\"}");
  const std::string opened = (dir / "wall.korv.json").string();
  const std::string saved = (dir / "copy.korv.json").string();

  // Before any dialog, nothing is readable.
  EXPECT_FALSE(send(call("plugin:fs|read_text_file", {{"path", opened}}))["ok"].get<bool>());

  dialogs.picks = {opened, saved, std::nullopt};
  EXPECT_EQ(send(call("plugin:dialog|open", {{"title", "Open"}}))["value"], opened);
  const auto read = send(call("plugin:fs|read_text_file", {{"path", opened}}));
  ASSERT_TRUE(read["ok"].get<bool>()) << read.dump();
  // The bytes travel whole; the page's decoder drops the byte-order mark.
  EXPECT_EQ(base64Decode(read["value"].get<std::string>()), readFile(dir / "wall.korv.json"));

  EXPECT_EQ(send(call("plugin:dialog|save", {{"defaultPath", "copy.korv.json"}}))["value"], saved);
  const auto write = send(call("plugin:fs|write_text_file", {{"path", saved}, {"data", base64Encode("{}")}}));
  ASSERT_TRUE(write["ok"].get<bool>()) << write.dump();
  EXPECT_EQ(readFile(saved), "{}");
  // The opened file was not picked for writing.
  EXPECT_FALSE(send(call("plugin:fs|write_file", {{"path", opened}, {"data", ""}}))["ok"].get<bool>());
  EXPECT_FALSE(send(call("plugin:fs|write_file", {{"path", saved}, {"data", "%%%"}}))["ok"].get<bool>());

  // A cancelled dialog answers null and grants nothing.
  EXPECT_TRUE(send(call("plugin:dialog|open"))["value"].is_null());
}

TEST_F(BridgeRouterTest, MessageAndConfirm) {
  EXPECT_TRUE(send(call("plugin:dialog|message", {{"message", "<b>not markup</b>"}}))["ok"].get<bool>());
  dialogs.answer = false;
  EXPECT_EQ(send(call("plugin:dialog|confirm", {{"message", "Discard?"}}))["value"], false);
  dialogs.answer = true;
  EXPECT_EQ(send(call("plugin:dialog|confirm", {{"message", "Discard?"}}))["value"], true);
  EXPECT_EQ(dialogs.messages, (std::vector<std::string>{"<b>not markup</b>", "Discard?", "Discard?"}));
}

}  // namespace
}  // namespace korvel::host

namespace korvel::host {
namespace {

TEST(NavigationPolicy, OnlyTheApplicationsOwnAddressesAreShown) {
  const std::pair<const char*, bool> cases[] = {
      {"korvel://app/index.html", true},
      {"korvel://app/index.html?lang=pl#results", true},
      {"blob:korvel://app/5a1c0c5e-7f1e-4a39-9d6b-3f0f6d1b2c3a", true},
      {"about:blank", true},
      {"data:application/pdf;base64,JVBERi0=", true},
      {"file:///home/user/plan.korv.json", false},
      {"https://example.com/", false},
      {"blob:https://example.com/5a1c", false},
      {"korvel://other/index.html", false},
      {"korvel:/app/index.html", false},
  };
  for (const auto& [uri, allowed] : cases) EXPECT_EQ(navigationAllowed(uri), allowed) << uri;
}

}  // namespace
}  // namespace korvel::host
