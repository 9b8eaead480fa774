// The interface in the desktop window (under Xvfb in make test), driven with
// real X input: xdotool moves and presses the pointer over the window, as a
// user's mouse does, and the page is read back through its own document.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "shell_driver.hpp"
#include "test_files.hpp"
#include "x_input.hpp"

namespace korvel::host {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::drive;
using testing::evaluate;
using testing::pollUntil;
using testing::Step;
using testing::xdotool;

bool haveDisplay() {
  return std::getenv("DISPLAY") != nullptr;
}

// Runs xdotool against the program's window (`%W` is its id).
Step xInput(std::vector<std::string> arguments, std::string* failure) {
  return [arguments = std::move(arguments), failure](DesktopShell&, std::function<void()> next) {
    if (std::string error = testing::runXdotoolOnWindow(arguments); !error.empty())
      *failure = std::move(error);
    next();
  };
}

json parsed(const std::string& text) {
  const json value = json::parse(text, nullptr, false);
  EXPECT_FALSE(value.is_discarded()) << text;
  return value.is_discarded() ? json::object() : value;
}

std::string outputPng(const std::string& name) {
  return (fs::path(KORVEL_TEST_OUTPUT_DIR) / name).string();
}

// Where the page's controls are, once start-up has built them.
constexpr const char* kLayout = R"(
  const started = Date.now();
  while (!document.querySelector('.tool-strip-btn[data-tool="rectangle"]')) {
    if (Date.now() - started > 30000) throw new Error('the tool strip was never built');
    await new Promise((r) => setTimeout(r, 100));
  }
  const centre = (el) => { const b = el.getBoundingClientRect(); return [Math.round(b.x + b.width / 2), Math.round(b.y + b.height / 2)]; };
  const canvas = document.getElementById('main-canvas').getBoundingClientRect();
  return {
    rectangle: centre(document.querySelector('.tool-strip-btn[data-tool="rectangle"]')),
    canvas: [Math.round(canvas.x), Math.round(canvas.y), Math.round(canvas.width), Math.round(canvas.height)],
    tabs: [...document.querySelectorAll('#tab-bar .tab')].map((t) => ({ id: t.dataset.tab, at: centre(t) })),
  };)";

TEST(DesktopInterface, ARectangleDrawnWithTheRealPointerBecomesARegionOnTheCanvas) {
  if (!haveDisplay()) GTEST_SKIP() << "needs a display (make test runs this under Xvfb)";
  if (xdotool().empty()) GTEST_SKIP() << "needs xdotool (scripts/setup.sh installs it)";

  std::string layout_text, region_text, failure;
  int colours = 0;
  json layout;
  std::vector<std::string> press, drag;
  // The drag goes from a third of the canvas to its middle, in small steps so
  // the page sees a moving pointer, as it would from a hand.
  const auto drag_steps = [&](DesktopShell& shell, std::function<void()> next) {
    layout = parsed(layout_text);
    const auto tool = layout["rectangle"];
    const auto canvas = layout["canvas"];
    const int x0 = canvas[0].get<int>() + canvas[2].get<int>() / 3,
              y0 = canvas[1].get<int>() + canvas[3].get<int>() / 3;
    const int x1 = canvas[0].get<int>() + canvas[2].get<int>() / 2,
              y1 = canvas[1].get<int>() + canvas[3].get<int>() / 2;
    std::vector<std::string> args = {"mousemove",
                                     "--window",
                                     "%W",
                                     std::to_string(tool[0].get<int>()),
                                     std::to_string(tool[1].get<int>()),
                                     "click",
                                     "1",
                                     "sleep",
                                     "0.3",
                                     "mousemove",
                                     "--window",
                                     "%W",
                                     std::to_string(x0),
                                     std::to_string(y0),
                                     "mousedown",
                                     "1"};
    for (int step = 1; step <= 8; ++step) {
      args.insert(args.end(),
                  {"sleep", "0.05", "mousemove", "--window", "%W", std::to_string(x0 + (x1 - x0) * step / 8),
                   std::to_string(y0 + (y1 - y0) * step / 8)});
    }
    args.insert(args.end(), {"sleep", "0.05", "mouseup", "1"});
    xInput(args, &failure)(shell, std::move(next));
  };

  const auto outcome = drive({}, {
                                     evaluate(kLayout, &layout_text),
                                     drag_steps,
                                     evaluate(R"(
                const started = Date.now();
                const status = () => document.getElementById('status-message').textContent;
                while (status() !== 'Regions: 1' && Date.now() - started < 10000) await new Promise((r) => setTimeout(r, 100));
                const canvas = document.getElementById('main-canvas');
                const box = canvas.getBoundingClientRect();
                // The middle of the drawn rectangle: five twelfths of the canvas from its corner.
                const x = Math.round(box.width * 5 / 12), y = Math.round(box.height * 5 / 12);
                const pixel = [...canvas.getContext('2d').getImageData(x, y, 1, 1).data];
                return { status: status(), pixel };)",
                                              &region_text),
                                     testing::screenshot(outputPng("desktop_region.png"), &colours),
                                     testing::closeWindow(),
                                 });
  ASSERT_TRUE(outcome.loaded) << outcome.load_error;
  ASSERT_EQ(failure, "");
  const json region = parsed(region_text);
  EXPECT_EQ(region["status"], "Regions: 1") << region_text;
  // The region's fill is drawn on the 2D layer: an opaque pixel where it lies.
  EXPECT_GT(region["pixel"][3].get<int>(), 0) << region_text;
  EXPECT_GT(colours, 8) << "screenshot: " << outputPng("desktop_region.png");
}

TEST(DesktopInterface, EveryTabClickedWithTheRealPointerShowsItsPanel) {
  if (!haveDisplay()) GTEST_SKIP() << "needs a display (make test runs this under Xvfb)";
  if (xdotool().empty()) GTEST_SKIP() << "needs xdotool (scripts/setup.sh installs it)";

  std::string layout_text, failure;
  std::vector<std::string> shown(7);
  std::vector<int> colours(7);
  std::vector<Step> steps = {evaluate(kLayout, &layout_text)};
  for (int i = 0; i < 7; ++i) {
    steps.push_back([&, i](DesktopShell& shell, std::function<void()> next) {
      const json layout = parsed(layout_text);
      const auto at = layout["tabs"][i]["at"];
      xInput({"mousemove", "--window", "%W", std::to_string(at[0].get<int>()),
              std::to_string(at[1].get<int>()), "click", "1"},
             &failure)(shell, std::move(next));
    });
    steps.push_back(evaluate(R"(
      await new Promise((r) => setTimeout(r, 400));
      const active = document.querySelector('#tab-bar .tab.active');
      const panel = document.querySelector('#context-panel > :not([hidden]):not([style*="display: none"])');
      return { active: active ? active.dataset.tab : null,
               header: document.getElementById('right-panel-header').textContent,
               panelText: panel ? panel.innerText.trim().length : 0 };)",
                             &shown[i]));
    steps.push_back(testing::screenshot(outputPng("desktop_tab_" + std::to_string(i) + ".png"), &colours[i]));
  }
  steps.push_back(testing::closeWindow());

  const auto outcome = drive({}, std::move(steps));
  ASSERT_TRUE(outcome.loaded) << outcome.load_error;
  ASSERT_EQ(failure, "");
  const json layout = parsed(layout_text);
  const std::vector<std::string> headers = {"Geometry",  "Materials", "Boundary", "Mesh",
                                            "Calculate", "Results",   "Sheets"};
  for (int i = 0; i < 7; ++i) {
    const json state = parsed(shown[i]);
    EXPECT_EQ(state["active"], layout["tabs"][i]["id"]) << shown[i];
    EXPECT_NE(state["header"].get<std::string>().find(headers[static_cast<std::size_t>(i)]),
              std::string::npos)
        << shown[i];
    EXPECT_GT(state["panelText"].get<int>(), 0) << "tab " << i << " shows an empty panel: " << shown[i];
    EXPECT_GT(colours[static_cast<std::size_t>(i)], 8)
        << outputPng("desktop_tab_" + std::to_string(i) + ".png");
  }
}

TEST(DesktopInterface, APageDownloadIsSavedWhereTheUserTypesItInTheNativeSaveDialog) {
  if (!haveDisplay()) GTEST_SKIP() << "needs a display (make test runs this under Xvfb)";
  if (xdotool().empty()) GTEST_SKIP() << "needs xdotool (scripts/setup.sh installs it)";
  testing::TempDir dir;
  const fs::path target = dir / "typed-table.csv";
  std::string started, failure, dialog;
  const auto type_path = [&](DesktopShell&, std::function<void()> next) {
    if (dialog.empty()) {
      failure = "no save dialog appeared";
      return next();
    }
    // The user's keys: select the suggested name, type the whole path, Return.
    const std::vector<std::vector<std::string>> keys = {
        {"windowfocus", "--sync", dialog, "sleep", "0.3", "key", "ctrl+a"},
        {"type", "--delay", "15", target.string()},
        {"sleep", "0.3", "key", "Return"},
    };
    for (const auto& arguments : keys) {
      if (std::string error = testing::runXdotool(arguments); !error.empty()) failure = std::move(error);
    }
    next();
  };
  const auto outcome = drive(
      {}, {
              evaluate(R"(
                      const a = document.createElement('a');
                      a.href = URL.createObjectURL(new Blob(['x;y\n1;2\n'], { type: 'text/csv' }));
                      a.download = 'table.csv';
                      document.body.append(a);
                      setTimeout(() => { a.click(); a.remove(); }, 200);
                      return true;)",
                       &started),
              pollUntil([&] { return !(dialog = testing::visibleWindow(testing::anchored("Save"))).empty(); },
                        std::chrono::seconds(15)),
              type_path,
              pollUntil([&] { return fs::exists(target); }, std::chrono::seconds(15)),
              testing::closeWindow(),
          });
  ASSERT_TRUE(outcome.loaded) << outcome.load_error;
  ASSERT_EQ(failure, "");
  ASSERT_TRUE(fs::exists(target)) << "the typed path was not written";
  EXPECT_EQ(testing::readFile(target), "x;y\n1;2\n");
}

TEST(DesktopInterface, TheGpuSolverChoiceSolvesOnTheNativeGpuThroughTheBridge) {
  if (!haveDisplay()) GTEST_SKIP() << "needs a display (make test runs this under Xvfb)";
  std::string layout_text, solved;
  const auto outcome = drive({}, {
                                     evaluate(kLayout, &layout_text),
                                     evaluate(R"(
                const seen = [];
                const line = document.getElementById('status-message');
                new MutationObserver(() => seen.push(line.textContent)).observe(line, { childList: true, characterData: true, subtree: true });
                const until = async (test, what, limit = 60000) => {
                  const started = Date.now();
                  while (!test()) {
                    if (Date.now() - started > limit) throw new Error('waited for ' + what + '; status: ' + line.textContent);
                    await new Promise((r) => setTimeout(r, 100));
                  }
                };
                document.querySelector('.example-file-btn[data-file="examples/wall-section.korv.json"]').click();
                await until(() => line.textContent.includes('Insulated Wall Section'), 'the example');
                document.querySelector('#tab-bar .tab[data-tab="calculate"]').click();
                const solver = document.querySelector('.calc-solver');
                // The GPU entry becomes usable once the page has asked the host for an adapter.
                await until(() => !solver.options[2].disabled, 'the GPU probe', 20000);
                solver.value = 'cg-webgpu';
                solver.dispatchEvent(new Event('change'));
                document.querySelector('.calc-run-btn').click();
                await until(() => line.textContent.startsWith('✓ U'), 'the calculation', 120000);
                return { seen, status: line.textContent,
                         info: document.querySelector('.calc-solver-info').textContent,
                         stored: document.getElementById('val-u-factor').textContent };)",
                                              &solved),
                                     testing::closeWindow(),
                                 });
  ASSERT_TRUE(outcome.loaded) << outcome.load_error;
  const json state = parsed(solved);
  ASSERT_TRUE(state.contains("status")) << solved;
  // No fall-back to the processor was needed: lavapipe answered the solve.
  for (const auto& text : state["seen"])
    EXPECT_EQ(text.get<std::string>().find("falling back"), std::string::npos) << text;
  EXPECT_NE(state["info"].get<std::string>().find("llvmpipe"), std::string::npos) << solved;
  // The layered wall's U, as the processor solvers give it.
  EXPECT_NE(state["status"].get<std::string>().find("U = 0.34"), std::string::npos) << solved;
}

}  // namespace
}  // namespace korvel::host
