// A whole working session in the desktop window, as an engineer works: a
// layered wall drawn from nothing by typed sizes, materials through the
// layers, conditions from presets assigned by clicking edges, mesh preview,
// calculation, and every file road through the native dialogs (Save, Open,
// the exports, Import THMX, Import DWG). Everything the user does is real X
// input (xdotool): pointer clicks, typed keys, the GTK dialogs answered by
// typing a path. The page is only read back, through its own document; the
// written files are read back by their outside readers.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <nlohmann/json.hpp>

#include "process_runner.hpp"
#include "shell_driver.hpp"
#include "test_files.hpp"

namespace korvel::host {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::drive;
using testing::Step;

constexpr const char* kWindowTitle = "Korvel — 2D Heat Transfer Analysis";

fs::path on_path(const char* program) {
  bool unusable = false;
  const char* path = std::getenv("PATH");
  return find_on_path(program, path ? path : "", unusable).value_or(fs::path{});
}

std::string number(double value) {
  std::ostringstream text;
  text << value;
  return text.str();
}

// An xdotool name pattern for exactly this title.
std::string anchored(const std::string& title) {
  std::string pattern;
  pattern.reserve(title.size() + 2);
  pattern += '^';
  pattern += title;
  pattern += '$';
  return pattern;
}

json parsed(const std::string& text) {
  const json value = json::parse(text, nullptr, false);
  return value.is_discarded() ? json::object() : value;
}

std::string output_png(const std::string& name) {
  return (fs::path(KORVEL_TEST_OUTPUT_DIR) / name).string();
}

// What every evaluation may use: waiting for a condition of the page, the
// centre of a shown element, the status line.
constexpr const char* kPrelude = R"(
  const status = () => document.getElementById('status-message').textContent;
  const until = async (test, what, limit = 20000) => {
    const started = Date.now();
    while (!test()) {
      if (Date.now() - started > limit) {
        const focus = document.activeElement;
        const entry = [...document.querySelectorAll('.dimension-input-field')].map((f) => f.value);
        throw new Error('waited for ' + what + '; status: ' + status() + '; focus: ' +
          (focus ? focus.tagName + '#' + focus.id + '.' + focus.className : 'none') + '; entry: ' + JSON.stringify(entry));
      }
      await new Promise((r) => setTimeout(r, 100));
    }
  };
  const shown = (el) => { if (!el) return false; const b = el.getBoundingClientRect(); return b.width > 0 && b.height > 0; };
  const centre = (el, what) => {
    if (!shown(el)) throw new Error((what || 'element') + ' is not shown');
    const b = el.getBoundingClientRect();
    return [Math.round(b.x + b.width / 2), Math.round(b.y + b.height / 2)];
  };
  const find = async (selector, what) => {
    await until(() => shown(document.querySelector(selector)), what || selector);
    return document.querySelector(selector);
  };
)";

// One session's steps and what they found. The first failure stops every
// later step but the closing of the window.
class Session {
 public:
  std::string failure;

  // Runs a function body in the page (awaited) and keeps its JSON result.
  Step read(std::string body, std::string* result) {
    return [this, body = std::move(body), result](DesktopShell& shell, std::function<void()> next) {
      if (!failure.empty()) return next();
      shell.evaluate(std::string(kPrelude) + body, [this, result, next](bool ok, std::string value) {
        if (!ok || value.starts_with("ERROR")) failure = "page: " + value;
        if (result) *result = value;
        next();
      });
    };
  }

  // Waits in the page until the expression holds.
  Step wait_for(const std::string& expression, const std::string& what, int limit_ms = 20000) {
    return read("await until(() => " + expression + ", " + json(what).dump() + ", " +
                    std::to_string(limit_ms) + "); return true;",
                nullptr);
  }

  // Clicks with the real pointer at the point [x, y] (window pixels) that the body returns.
  Step click(std::string body) {
    return [this, body = std::move(body)](DesktopShell& shell, std::function<void()> next) {
      if (!failure.empty()) return next();
      shell.evaluate(std::string(kPrelude) + body, [this, next](bool ok, std::string value) {
        const json at = parsed(value);
        if (!ok || !at.is_array() || at.size() != 2) {
          failure = "no point to click: " + value;
          return next();
        }
        x_main({"mousemove", "--window", "%W", std::to_string(at[0].get<int>()),
                std::to_string(at[1].get<int>()), "sleep", "0.15", "click", "1", "sleep", "0.25"});
        next();
      });
    };
  }

  Step click_on(const std::string& selector) {
    return click("return centre(await find(" + json(selector).dump() + "), " + json(selector).dump() + ");");
  }

  // Opens a menu of the bar by hovering its title, then clicks the entry.
  std::vector<Step> menu(int position, const std::string& entry) {
    const std::string trigger =
        "#menu-bar > .menu-dropdown:nth-of-type(" + std::to_string(position) + ") > .menu-trigger";
    return {click("return centre(await find('" + trigger + "'), 'menu');"), click_on("#" + entry)};
  }

  // Keys for the program's window (focused first).
  Step keys(std::vector<std::string> arguments) {
    return [this, arguments = std::move(arguments)](DesktopShell&, std::function<void()> next) {
      if (!failure.empty()) return next();
      std::vector<std::string> all = {"windowfocus", "--sync", "%W", "sleep", "0.1"};
      all.insert(all.end(), arguments.begin(), arguments.end());
      x_main(all);
      next();
    };
  }

  // Types a rectangle's width and height into the open size entry, Tab between them, Return.
  std::vector<Step> typed_size(double width, double height) {
    return {keys({"type", "--delay", "40", number(width)}), keys({"key", "Tab"}),
            keys({"type", "--delay", "40", number(height)}), keys({"key", "Return"})};
  }

  // Answers the native file dialog titled `title` by typing the whole path and Return.
  std::vector<Step> answer_file_dialog(const std::string& title, const fs::path& path, bool open) {
    auto dialog = std::make_shared<std::string>();
    return {
        poll([this, dialog, title] { return !(*dialog = visible_window(anchored(title))).empty(); }, 20,
             "no dialog titled " + title),
        [this, dialog, path, open](DesktopShell&, std::function<void()> next) {
          if (!failure.empty()) return next();
          // In an open dialog a typed "/" opens the location field with it; a
          // save dialog's name field takes a whole path in place of the name.
          run_x({"windowfocus", "--sync", *dialog, "sleep", "0.4"});
          if (!open) run_x({"key", "ctrl+a", "sleep", "0.2"});
          if (open) {
            run_x({"key", "Home", "sleep", "0.3"});
            snapshot_dialogs("journey_dialog");
            run_x({"key", "Return"});
          } else {
            run_x({"type", "--delay", "12", path.string()});
            run_x({"sleep", "0.3"});
            snapshot_dialogs("journey_dialog");
            run_x({"key", "Return"});
          }
          next();
        },
    };
  }

  // Waits for a native message box or confirmation, keeps its text and answers it with Return.
  std::vector<Step> answer_message(std::string* text) {
    auto box = std::make_shared<GtkWidget*>(nullptr);
    return {
        poll([box] { return (*box = message_dialog()) != nullptr; }, 20, "no message box appeared"),
        [this, box, text](DesktopShell&, std::function<void()> next) {
          if (!failure.empty()) return next();
          gchar* shown = nullptr;
          g_object_get(*box, "text", &shown, nullptr);
          if (text) *text = shown ? shown : "";
          g_free(shown);
          // The user clicks its OK (or Yes) button.
          GtkWidget* button = gtk_dialog_get_widget_for_response(GTK_DIALOG(*box), GTK_RESPONSE_OK);
          if (!button) button = gtk_dialog_get_widget_for_response(GTK_DIALOG(*box), GTK_RESPONSE_YES);
          GdkWindow* window = button ? gtk_widget_get_window(button) : nullptr;
          if (!window) {
            failure = "the message box has no OK button";
            return next();
          }
          int x = 0, y = 0;
          gdk_window_get_origin(window, &x, &y);
          GtkAllocation box_of{};
          gtk_widget_get_allocation(button, &box_of);
          run_x({"mousemove", std::to_string(x + box_of.x + box_of.width / 2),
                 std::to_string(y + box_of.y + box_of.height / 2), "sleep", "0.2", "click", "1"});
          next();
        },
        poll([] { return message_dialog() == nullptr; }, 10, "the message box stayed open"),
    };
  }

  // Waits from the event loop (the window keeps working) until `done` holds.
  Step poll(std::function<bool()> done, int seconds, std::string what) {
    return [this, done = std::move(done), seconds, what = std::move(what)](DesktopShell&,
                                                                           std::function<void()> next) {
      if (!failure.empty()) return next();
      struct Poll {
        Session* session;
        std::function<bool()> done;
        std::function<void()> next;
        std::chrono::steady_clock::time_point end;
        std::string what;
      };
      auto* p = new Poll{this, done, std::move(next),
                         std::chrono::steady_clock::now() + std::chrono::seconds(seconds), what};
      g_timeout_add(
          100,
          [](gpointer data) -> gboolean {
            auto* poll = static_cast<Poll*>(data);
            const bool held = poll->done();
            if (!held && std::chrono::steady_clock::now() < poll->end) return G_SOURCE_CONTINUE;
            if (!held) poll->session->failure = poll->what;
            poll->next();
            delete poll;
            return G_SOURCE_REMOVE;
          },
          p);
    };
  }

  // Runs plain code between steps.
  Step then(std::function<void()> action) {
    return [this, action = std::move(action)](DesktopShell&, std::function<void()> next) {
      if (failure.empty()) action();
      next();
    };
  }

 private:
  // Pictures of the program's other windows (the dialogs), for a failure's reader.
  static void snapshot_dialogs(const std::string& prefix) {
    GList* windows = gtk_window_list_toplevels();
    int n = 0;
    for (GList* item = windows; item; item = item->next) {
      auto* widget = static_cast<GtkWidget*>(item->data);
      if (!GTK_IS_DIALOG(widget) || !gtk_widget_get_mapped(widget)) continue;
      GdkWindow* window = gtk_widget_get_window(widget);
      GdkPixbuf* picture = gdk_pixbuf_get_from_window(window, 0, 0, gdk_window_get_width(window),
                                                      gdk_window_get_height(window));
      if (picture) {
        gdk_pixbuf_save(picture, output_png(prefix + "_" + std::to_string(n++) + ".png").c_str(), "png",
                        nullptr, nullptr);
        g_object_unref(picture);
      }
    }
    g_list_free(windows);
  }

  static GtkWidget* message_dialog() {
    GList* windows = gtk_window_list_toplevels();
    GtkWidget* found = nullptr;
    for (GList* item = windows; item && !found; item = item->next) {
      auto* widget = static_cast<GtkWidget*>(item->data);
      if (GTK_IS_MESSAGE_DIALOG(widget) && gtk_widget_get_mapped(widget)) found = widget;
    }
    g_list_free(windows);
    return found;
  }

  std::string visible_window(const std::string& pattern) {
    const auto found = run_process(on_path("xdotool"), {"search", "--onlyvisible", "--name", pattern});
    return found.standard_output.substr(0, found.standard_output.find('\n'));
  }

  void run_x(const std::vector<std::string>& arguments) {
    const auto outcome = run_process(on_path("xdotool"), arguments);
    if ((!outcome.exited || outcome.exit_code != 0) && failure.empty())
      failure = "xdotool failed: " + outcome.standard_error;
  }

  // xdotool against the program's window: `%W` becomes its id, coordinates
  // are the window's own (the page's CSS pixels).
  void x_main(std::vector<std::string> arguments) {
    const std::string id = visible_window(anchored(kWindowTitle));
    if (id.empty()) {
      failure = "no window titled " + std::string(kWindowTitle);
      return;
    }
    for (auto& argument : arguments)
      if (argument == "%W") argument = id;
    run_x(arguments);
  }
};

// An outside program's standard output (the readers of what we export).
std::string output_of(const fs::path& program, std::vector<std::string> arguments, int* exit_code = nullptr) {
  const auto outcome = run_process(program, std::move(arguments));
  if (exit_code) *exit_code = outcome.exited ? outcome.exit_code : -1;
  return outcome.standard_output + outcome.standard_error;
}

// The folder refuses new files for as long as the object lives: an immutable
// folder for root (whom permissions do not stop), a folder without write
// permission for anyone else.
class ReadOnlyFolder {
 public:
  explicit ReadOnlyFolder(fs::path folder) : folder_(std::move(folder)) {
    if (::geteuid() == 0) {
      const fs::path chattr = on_path("chattr");
      int code = -1;
      if (!chattr.empty()) output_of(chattr, {"+i", folder_.string()}, &code);
      held_ = code == 0;
      immutable_ = held_;
    } else {
      held_ = ::chmod(folder_.c_str(), 0500) == 0;
    }
  }
  ~ReadOnlyFolder() {
    if (!held_) return;
    if (immutable_) {
      output_of(on_path("chattr"), {"-i", folder_.string()});
    } else {
      ::chmod(folder_.c_str(), 0700);
    }
  }
  ReadOnlyFolder(const ReadOnlyFolder&) = delete;
  ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;
  bool held() const { return held_; }

 private:
  fs::path folder_;
  bool held_ = false;
  bool immutable_ = false;
};

bool usable_display() {
  return std::getenv("DISPLAY") != nullptr && !on_path("xdotool").empty();
}

// The wall: 300 mm of lightweight concrete blocks (λ 0.5) inside, 100 mm of insulation
// (λ 0.04) outside, 500 mm high; CEN interior (20 °C, h 7.69) and exterior
// (0 °C, h 25) films, the top and bottom adiabatic.
constexpr double kBrick = 300, kInsulation = 100, kHeight = 500;
constexpr const char* kSheetTitle = "Wall W1 layered";
const double kExpectedU = 1.0 / (1.0 / 7.69 + 0.300 / 0.5 + 0.100 / 0.04 + 1.0 / 25.0);

TEST(DesktopJourney, ANewWallFromNothingIsCalculatedSavedReopenedAndExportedThroughTheNativeDialogs) {
  if (!usable_display()) GTEST_SKIP() << "needs a display and xdotool (make test runs this under Xvfb)";
  testing::TempDir dir;
  // A profile of its own: no autosave of an earlier run is offered.
  ::setenv("XDG_DATA_HOME", (dir / "profile").c_str(), 1);
  const fs::path saved = dir / "wall.korv.json";
  const fs::path pdf = dir / "wall.pdf", dxf = dir / "wall.dxf", thmx = dir / "wall.thmx",
                 csv = dir / "wall.csv";

  Session s;
  int colours = 0;
  std::string imported_status, discard_question, drawn, assigned, meshed, calculated, reopened, after_new,
      imported, pdf_status;
  std::vector<Step> steps;
  const auto add = [&steps](std::vector<Step> more) {
    for (auto& step : more) steps.push_back(std::move(step));
  };
  const auto add1 = [&steps](Step step) { steps.push_back(std::move(step)); };

  add1(s.wait_for("document.querySelector('.tool-strip-btn[data-tool=\"rectangle\"]')", "the tool strip",
                  30000));
  add(s.menu(1, "btn-new"));
  add1(s.wait_for("status() === 'New project'", "the new project"));

  // The first rectangle's press point, the masonry's lower left corner, lies
  // left of and below the canvas centre; the others are measured from it in
  // millimetres at the zoom the status bar shows.
  const auto press_at = [](double dx_mm, double dy_mm) {
    return "const c = document.getElementById('main-canvas').getBoundingClientRect();"
           "const zoom = parseFloat(/(\\d+)%/.exec(document.getElementById('status-zoom').textContent)[1]) / "
           "100;"
           "const x0 = Math.round(c.x + c.width / 2 - 200), y0 = Math.round(c.y + c.height / 2 + 250);"
           "return [Math.round(x0 + " +
           std::to_string(dx_mm) + " * zoom), Math.round(y0 - " + std::to_string(dy_mm) + " * zoom)];";
  };

  // Layer 1 takes the masonry, then the rectangle tool and typed sizes.
  add1(s.click_on(".tool-strip-btn[data-tool=\"rectangle\"]"));
  add1(s.click(press_at(0, 0)));
  add1(s.wait_for("document.activeElement && document.activeElement.id === 'dim-w'", "the size entry"));
  add(s.typed_size(kBrick, kHeight));
  add1(s.wait_for("status() === 'Regions: 1'", "the first region"));
  add1(s.read("(await find('.layer-row.selected .layer-material-select')).focus(); return true;", nullptr));
  // One letter: each choice rebuilds the panel, so the list is chosen from once.
  add1(s.keys({"type", "L"}));
  add1(s.wait_for(
      "document.querySelector('.layer-row.selected .layer-material-select').value === 'lightweight-concrete'",
      "the masonry on layer 1"));
  // The start-up layers include one for insulation: the second rectangle is
  // drawn on it, beside the masonry.
  add1(s.click(
      "return centre([...document.querySelectorAll('.layer-row')].find((r) => "
      "r.querySelector('.layer-material-select').value === 'insulation').querySelector('.layer-name'),"
      " 'the insulation layer');"));
  add1(s.wait_for(
      "document.querySelector('.layer-row.selected .layer-material-select').value === 'insulation'",
      "the insulation layer made active"));
  add1(s.click(press_at(kBrick, 0)));
  add1(s.wait_for("document.activeElement && document.activeElement.id === 'dim-w'", "the size entry"));
  add(s.typed_size(kInsulation, kHeight));
  add1(s.wait_for("status() === 'Regions: 2'", "the second region"));
  add1(
      s.read("return { layers: [...document.querySelectorAll('.layer-row .layer-material-select')].map((s) "
             "=> s.value),"
             " properties: document.getElementById('context-panel').innerText,"
             " status: status(), coords: document.getElementById('status-coords').textContent };",
             &drawn));
  add1(testing::screenshot(output_png("journey_drawn.png"), &colours));

  // Conditions from the presets, assigned by clicking the two outer edges
  // with the select tool.
  add1(s.click_on("#tab-bar .tab[data-tab=\"boundary\"]"));
  add1(s.click_on(".bc-quick-btn"));
  add1(s.wait_for("document.querySelectorAll('.bc-item').length === 2", "the two conditions"));
  add1(s.click_on(".tool-strip-btn[data-tool=\"select\"]"));
  add1(
      s.click("return centre([...document.querySelectorAll('.bc-item')].find((i) => "
              "i.querySelector('.bc-name').textContent === 'CEN Interior'), 'CEN Interior');"));
  add1(s.click(press_at(0, kHeight / 2)));
  add1(
      s.click("return centre([...document.querySelectorAll('.bc-item')].find((i) => "
              "i.querySelector('.bc-name').textContent === 'CEN Exterior'), 'CEN Exterior');"));
  add1(s.click(press_at(kBrick + kInsulation, kHeight / 2)));
  add1(s.wait_for("[...document.querySelectorAll('.bc-edges')].every((e) => e.textContent.startsWith('1 '))",
                  "an edge for each condition"));
  add1(
      s.read("return [...document.querySelectorAll('.bc-item')].map((i) => ["
             "i.querySelector('.bc-name').textContent, i.querySelector('.bc-edges').textContent]);",
             &assigned));

  // Mesh preview, then the calculation with four decimals on the status line.
  add1(s.click_on("#tab-bar .tab[data-tab=\"mesh\"]"));
  add1(s.click_on(".mesh-generate-btn"));
  add1(
      s.wait_for("/triangle|element|node/i.test(document.getElementById('context-panel').innerText) && "
                 "!status().startsWith('⏳')",
                 "the mesh preview", 60000));
  add1(s.read("return { status: status() };", &meshed));
  add1(testing::screenshot(output_png("journey_mesh.png"), &colours));
  add1(s.click_on("#tab-bar .tab[data-tab=\"results\"]"));
  add1(s.read("(await find('.results-decimals')).focus(); return true;", nullptr));
  add1(s.keys({"type", "4"}));
  add1(s.wait_for("document.querySelector('.results-decimals').value === '4'", "four decimals"));
  add1(s.click_on("#tab-bar .tab[data-tab=\"calculate\"]"));
  add1(s.click_on(".calc-run-btn"));
  add1(s.wait_for("status().startsWith('✓ U')", "the calculation", 120000));
  const char* kResults =
      "return { status: status(), u: document.getElementById('val-u-factor').textContent,"
      " checks: [...document.querySelectorAll('.results-check')].map((r) => [r.dataset.check, "
      "r.dataset.status]),"
      " layers: document.querySelectorAll('.layer-row').length };";
  add1(s.read(kResults, &calculated));
  add1(testing::screenshot(output_png("journey_results.png"), &colours));

  // Save through the native dialog, New, and Open the file again.
  add(s.menu(1, "btn-save"));
  add(s.answer_file_dialog("Save Korv Project", saved, false));
  add1(s.poll([&] { return fs::exists(saved); }, 15, "the project was not saved"));
  add(s.menu(1, "btn-new"));
  add(s.answer_message(&discard_question));
  add1(s.wait_for("status() === 'New project'", "the new project"));
  add1(
      s.read("return { status: status(), u: document.getElementById('val-u-factor').textContent,"
             " panel: document.getElementById('context-panel').innerText.slice(0, 300) };",
             &after_new));
  add(s.menu(1, "btn-load"));
  add(s.answer_file_dialog("Open Korv Project", saved, true));
  add1(s.wait_for("status() === 'Regions: 2'", "the reopened project"));
  add1(s.click_on("#tab-bar .tab[data-tab=\"results\"]"));
  add1(s.read(kResults, &reopened));

  // The exports, each to a file through its dialog.
  add1(s.click_on(".results-export-csv"));
  add(s.answer_file_dialog("Save", csv, false));
  add1(s.poll([&] { return fs::exists(csv); }, 15, "no CSV file"));
  add(s.menu(1, "btn-export-dxf"));
  add(s.answer_file_dialog("Export AutoCAD DXF", dxf, false));
  add1(s.poll([&] { return fs::exists(dxf); }, 15, "no DXF file"));
  add(s.menu(1, "btn-export-thmx"));
  add(s.answer_file_dialog("Export THERM XML", thmx, false));
  add1(s.poll([&] { return fs::exists(thmx); }, 15, "no THMX file"));
  // The sheet gets a title block whose project line the user types.
  add1(s.click_on("#tab-bar .tab[data-tab=\"sheets\"]"));
  add1(s.click_on("#btn-add-titleblock"));
  add1(s.click_on("#tb-project"));
  add1(s.keys({"key", "ctrl+a", "type", "--delay", "30", kSheetTitle}));
  add1(s.keys({"key", "Tab"}));
  add1(
      s.wait_for("document.getElementById('tb-project') && document.getElementById('tb-project').value === " +
                     json(kSheetTitle).dump(),
                 "the typed project line"));
  add(s.menu(1, "btn-export-pdf"));
  add(s.answer_file_dialog("Save", pdf, false));
  add1(s.poll([&] { return fs::exists(pdf) && fs::file_size(pdf) > 0; }, 30, "no PDF file"));
  add1(s.read("return status();", &pdf_status));

  // The THMX file back through our own import, in place of the project.
  add1(s.click_on("#tab-bar .tab[data-tab=\"geometry\"]"));
  add(s.menu(1, "btn-import-thmx"));
  add(s.answer_file_dialog("Import THERM File", thmx, true));
  add(s.answer_message(nullptr));
  add1(s.wait_for("status() === 'Regions: 2'", "the imported THMX model"));
  add1(s.click_on("#tab-bar .tab[data-tab=\"boundary\"]"));
  add1(
      s.read("return { conditions: [...document.querySelectorAll('.bc-item')].map((i) => ["
             "i.querySelector('.bc-name').textContent, i.querySelector('.bc-detail').textContent,"
             " i.querySelector('.bc-edges').textContent]) };",
             &imported));
  // The imported model calculates to the same U.
  add1(s.click_on("#tab-bar .tab[data-tab=\"results\"]"));
  add1(s.read("(await find('.results-decimals')).focus(); return true;", nullptr));
  add1(s.keys({"type", "4"}));
  add1(s.click_on("#tab-bar .tab[data-tab=\"calculate\"]"));
  add1(s.click_on(".calc-run-btn"));
  add1(s.wait_for("status().startsWith('✓ U')", "the imported model's calculation", 120000));
  add1(s.read("return status();", &imported_status));
  // What the window showed last, also when a step failed.
  add1(testing::screenshot(output_png("journey_last.png"), &colours));
  add1(testing::close_window());

  const auto outcome = drive({}, std::move(steps), std::chrono::seconds(240));
  ASSERT_TRUE(outcome.loaded) << outcome.load_error;
  ASSERT_FALSE(outcome.timed_out) << "the session ran out of time; failure so far: " << s.failure;
  ASSERT_EQ(s.failure, "") << "drawn: " << drawn << "\nassigned: " << assigned
                           << "\ncalculated: " << calculated << "\nquestion: " << discard_question;

  // The drawing: two layers on the two materials.
  const json layers = parsed(drawn)["layers"];
  ASSERT_GE(layers.size(), 3u) << drawn;
  EXPECT_EQ(layers[0], "lightweight-concrete") << drawn;
  EXPECT_EQ(layers[2], "insulation") << drawn;
  EXPECT_EQ(
      parsed(assigned),
      json::parse(R"([["CEN Interior", "1 edge(s) assigned"], ["CEN Exterior", "1 edge(s) assigned"]])"));

  // The calculation: the status line's U is the one-dimensional U to 0.1 %,
  // and the six checks pass.
  const json calc = parsed(calculated);
  const std::string line = calc.value("status", "");
  const auto at = line.find("U = ");
  ASSERT_NE(at, std::string::npos) << calculated;
  const double u = std::stod(line.substr(at + 4));
  EXPECT_NEAR(u, kExpectedU, kExpectedU * 1e-3) << line;
  ASSERT_EQ(calc["checks"].size(), 6u) << calculated;
  for (const auto& check : calc["checks"]) EXPECT_EQ(check[1], "pass") << check;

  // New emptied the results; Open brought the model and the results back.
  EXPECT_NE(parsed(after_new).value("u", ""), calc.value("u", "")) << after_new;
  const json back = parsed(reopened);
  EXPECT_EQ(back["u"], calc["u"]) << reopened;
  EXPECT_EQ(back["checks"], calc["checks"]) << reopened;
  EXPECT_EQ(back["layers"], calc["layers"]) << reopened;

  // The saved file holds the drawn geometry exactly.
  const json project = parsed(testing::read_file(saved));
  ASSERT_TRUE(project.contains("regions")) << testing::read_file(saved).substr(0, 400);
  ASSERT_EQ(project["regions"].size(), 2u);
  const auto width_of = [](const json& region) {
    double lo = 1e300, hi = -1e300;
    for (const auto& v : region["polygon"]) {
      lo = std::min(lo, v[0].get<double>());
      hi = std::max(hi, v[0].get<double>());
    }
    return hi - lo;
  };
  EXPECT_DOUBLE_EQ(width_of(project["regions"][0]), kBrick);
  EXPECT_DOUBLE_EQ(width_of(project["regions"][1]), kInsulation);
  EXPECT_EQ(project["regions"][0]["material"], "lightweight-concrete");
  EXPECT_EQ(project["regions"][1]["material"], "insulation");

  // Kept beside the screenshots for whoever reads a failure.
  for (const auto& file : {saved, csv, dxf, thmx, pdf}) {
    std::error_code ignored;
    fs::copy_file(file, fs::path(KORVEL_TEST_OUTPUT_DIR) / ("journey_" + file.filename().string()),
                  fs::copy_options::overwrite_existing, ignored);
  }

  // Each export reopens in its own reader.
  // The CSV's nodes on the masonry and insulation interface hold the
  // one-dimensional interface temperature: 20 °C less q (Rsi + d/λ).
  const std::string table = testing::read_file(csv);
  EXPECT_EQ(table.substr(0, table.find('\n')), "node_index,x_mm,y_mm,temperature_C");
  const double interface_x = project["regions"][1]["polygon"][0][0].get<double>();
  const double expected_interface = 20.0 - 20.0 * kExpectedU * (1.0 / 7.69 + 0.300 / 0.5);
  int on_interface = 0;
  std::istringstream rows(table);
  std::string row;
  std::getline(rows, row);
  while (std::getline(rows, row)) {
    double index, x, y, t;
    char c1, c2, c3;
    std::istringstream fields(row);
    if (!(fields >> index >> c1 >> x >> c2 >> y >> c3 >> t)) continue;
    if (std::abs(x - interface_x) > 1e-9) continue;
    ++on_interface;
    EXPECT_NEAR(t, expected_interface, 0.01) << row;
  }
  EXPECT_GT(on_interface, 2) << table.substr(0, 400);

  int audit = -1;
  const std::string audited =
      output_of("/usr/bin/python3",
                {"-c",
                 "import sys, ezdxf\n"
                 "doc = ezdxf.readfile(sys.argv[1])\n"
                 "auditor = doc.audit()\n"
                 "msp = doc.modelspace()\n"
                 "print(len(auditor.errors), len(msp.query('LWPOLYLINE[layer==\"GEOMETRY\"]')),"
                 " sorted(l.dxf.name for l in doc.layers))\n"
                 "sys.exit(1 if auditor.has_errors else 0)\n",
                 dxf.string()},
                &audit);
  EXPECT_EQ(audit, 0) << audited;
  EXPECT_EQ(audited.substr(0, 4), "0 2 ") << audited;
  int xml_code = -1;
  output_of("/usr/bin/xmllint", {"--noout", thmx.string()}, &xml_code);
  EXPECT_EQ(xml_code, 0);
  int pdf_code = -1;
  const std::string pdf_text = output_of("/usr/bin/pdftotext", {pdf.string(), "-"}, &pdf_code);
  EXPECT_EQ(pdf_code, 0) << pdf_text;
  EXPECT_NE(pdf_text.find(kSheetTitle), std::string::npos) << pdf_text;
  EXPECT_NE(pdf_status.find("PDF"), std::string::npos) << pdf_status;

  // The THMX import gives back both conditions with their films, each on its edge.
  EXPECT_EQ(parsed(imported)["conditions"],
            json::parse(R"([["CEN Interior", "h=7.69 W/m²K, T=20°C", "1 edge(s) assigned"],
                            ["CEN Exterior", "h=25 W/m²K, T=0°C", "1 edge(s) assigned"]])"))
      << imported;
  const json again = parsed(imported_status);
  EXPECT_EQ(again.is_string() ? again.get<std::string>() : "", line) << imported_status;
}

}  // namespace
}  // namespace korvel::host
