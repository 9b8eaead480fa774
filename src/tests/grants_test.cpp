#include <gtest/gtest.h>

#include <map>
#include <set>

#include "grants.hpp"

namespace korvel::host {
namespace {

TEST(Grants, TheTableHoldsOneHundredAndFourDistinctRecords) {
  std::set<std::string> keys;
  std::map<std::string, int> per_service;
  for (const auto& grant : grantRecords()) {
    keys.insert(grantKey(grant.service, grant.operation));
    ++per_service[std::string(grant.service)];
  }
  EXPECT_EQ(grantRecords().size(), 104u);
  EXPECT_EQ(keys.size(), 104u);
  EXPECT_EQ(GrantTable().size(), 104u);
  const std::map<std::string, int> expected{{"app", 7},     {"dialog", 5},  {"fs", 11},      {"event", 4},
                                            {"window", 26}, {"webview", 4}, {"path", 8},     {"image", 5},
                                            {"menu", 22},   {"tray", 11},   {"resources", 1}};
  EXPECT_EQ(per_service, expected);
}

TEST(Grants, DecisionsForTheWindowMain) {
  const GrantTable grants;
  struct Case {
    const char* key;
    const char* window;
    bool local;
    GrantDecision decision;
  };
  const Case cases[] = {
      {"plugin:dialog|open", "main", true, GrantDecision::Allowed},
      {"plugin:fs|write_file", "main", true, GrantDecision::Allowed},
      {"plugin:window|title", "main", true, GrantDecision::Allowed},
      {"plugin:window|set_title", "main", true, GrantDecision::NotGranted},
      {"plugin:window|close", "main", true, GrantDecision::NotGranted},
      {"plugin:app|set_theme", "main", true, GrantDecision::NotGranted},
      {"plugin:fs|remove", "main", true, GrantDecision::NotGranted},
      {"plugin:fs|rename", "main", true, GrantDecision::NotGranted},
      {"plugin:fs|open", "main", true, GrantDecision::NotGranted},
      {"plugin:Dialog|open", "main", true, GrantDecision::NotGranted},
      {"plugin:dialog|open", "other", true, GrantDecision::WrongWindow},
      {"plugin:dialog|open", "main", false, GrantDecision::NotLocal},
      {"plugin:fs|scope-app-index", "main", true, GrantDecision::NamesNothing},
      {"plugin:menu|set_as_windows_menu_for_nsapp", "main", true, GrantDecision::NotOnLinux},
      {"plugin:menu|set_as_help_menu_for_nsapp", "main", true, GrantDecision::NotOnLinux},
      {"plugin:tray|set_icon_as_template", "main", true, GrantDecision::NotOnLinux},
      {"plugin:tray|set_show_menu_on_left_click", "main", true, GrantDecision::NotOnLinux},
  };
  for (const auto& c : cases) EXPECT_EQ(grants.decide(c.key, c.window, c.local), c.decision) << c.key;
  for (const auto key : grantsMeaninglessOnLinux()) {
    EXPECT_EQ(refusalText(grants.decide(key, "main", true), key),
              std::string(key) + " is not available on Linux");
  }
}

}  // namespace
}  // namespace korvel::host
