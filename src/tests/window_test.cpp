// The shell in a real window (under Xvfb in make test): the page from the
// embedded assets, the bridge, the icon, persistence, closing; and the
// program itself with and without a display.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <thread>

#include <nlohmann/json.hpp>

#include "base64.hpp"
#include "private_session.hpp"
#include "process_runner.hpp"
#include "shell_driver.hpp"
#include "test_files.hpp"
#include "x11_windows.hpp"

namespace korvel::host {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::drive;
using testing::evaluate;
using testing::Step;

// Stand-in dialogs: every open and save picks the next prepared path.
class PreparedDialogs final : public DialogService {
 public:
  // Picks are handed out front first, one per open or save call, whichever kind asks.
  explicit PreparedDialogs(std::vector<std::string> picks) : picks_(std::move(picks)) {}
  // The request is ignored and the callback runs before open returns, so the page's promise
  // settles on the next loop turn.
  void open(const OpenDialogRequest&, PathCallback done) override { done(next()); }
  // Titles are kept in call order so a test can tell which export asked for each save dialog.
  void save(const SaveDialogRequest& request, PathCallback done) override {
    save_titles.push_back(request.title);
    done(next());
  }
  // Only the text is recorded; the title argument is dropped.
  void message(const std::string&, const std::string& text) override { shown.push_back(text); }
  // Every confirm is recorded and answered false, whatever the default flag says. The dialogs test
  // expects exactly that answer.
  void confirm(const std::string&, const std::string& text, bool, AnswerCallback done) override {
    shown.push_back(text);
    done(false);
  }
  std::vector<std::string> shown;
  std::vector<std::string> save_titles;

 private:
  // Once the picks run out, this returns nullopt, which open and save pass on as a cancelled
  // dialog. For example, with two picks the third save is cancelled.
  std::optional<std::string> next() {
    if (picks_.empty()) return std::nullopt;
    auto pick = picks_.front();
    picks_.erase(picks_.begin());
    return pick;
  }
  std::vector<std::string> picks_;
};

// Polls the child without blocking, every 50 ms, until it is reaped or the limit passes. It
// returns nullopt while the child is still running and leaves it unreaped.
std::optional<int> waitExit(pid_t pid, std::chrono::seconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    int status = 0;
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    // Shell-style code: a normal exit gives its status, a signal gives 128 plus the signal number.
    // For example, SIGKILL (9) gives 137.
    if (done == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return std::nullopt;
}

// Wraps a synchronous check as a Step that runs on the event loop and then always continues the
// chain. A failing ASSERT inside the check only leaves the check; the next step still runs.
Step native(std::function<void(DesktopShell&)> check) {
  return [check = std::move(check)](DesktopShell& shell, std::function<void()> next) {
    check(shell);
    next();
  };
}

// Parses without exceptions. Malformed text records a test failure that shows the text, and the
// discarded value is returned, so later comparisons on it fail instead of throwing.
json parsed(const std::string& text) {
  const json value = json::parse(text, nullptr, false);
  EXPECT_FALSE(value.is_discarded()) << text;
  return value;
}

// Lists each embedded asset as key, byte size and the content type the host reports. The list is
// spliced into page scripts so the page checks against the same table the host serves.
std::string assetKeysJson() {
  json keys = json::array();
  for (const auto& record : embeddedAssetRecords()) {
    keys.push_back({{"key", std::string(record.key)},
                    {"size", record.size},
                    {"type", std::string(contentTypeFor(record.key))}});
  }
  return keys.dump();
}

// Returns the first key that looks like a worker bundle, or an empty string when there is none.
std::string workerKey() {
  for (const auto& record : embeddedAssetRecords()) {
    const std::string_view key = record.key;
    if (key.starts_with("/assets/worker-") && key.ends_with(".js")) return std::string(key);
  }
  return {};
}

// Runs one window through a fixed chain of steps: native checks, page scripts whose results land
// in the strings below, a screenshot and a close. Everything is checked only after the run.
TEST(Window, ShowsThePageFromTheEmbeddedAssetsWithItsBridge) {
  KORVEL_REQUIRE_DISPLAY();
  testing::TempDir dir;
  // The bytes before and after the JSON object are the ones the readTextFile check later expects
  // to be dropped and replaced.
  testing::writeFile(dir / "wall.korv.json", "\xEF\xBB\xBF{\"name\":\"Wand \xC5\xBC\"}\xFF");
  const std::string opened = (dir / "wall.korv.json").string();
  const std::string saved = (dir / "saved.korv.json").string();
  const std::string image = (dir / "view.png").string();

  // Each string receives the JSON text of one script's return value and is parsed after the run.
  std::string page, fetched, missing, wasm, worker, commands, files, dialogs;
  int colours = 0;
  bool icon_set = false;
  std::string title;
  int width = 0, height = 0;
  // Points into dialogs that the shell owns; it stays null until the shell calls the factory.
  PreparedDialogs* prepared = nullptr;

  StartupOptions options;
  // Three picks, consumed in this order: the file dialog, the first save and the export save. The
  // fourth request, an open, finds none and is cancelled.
  options.hooks.make_dialogs = [&](GtkWindow*) {
    auto made = std::make_unique<PreparedDialogs>(std::vector<std::string>{opened, saved, image});
    prepared = made.get();
    return made;
  };
  // Computed before drive because the worker script is built from it.
  const std::string worker_asset = workerKey();
  // drive runs the steps in order, each one calling the next. Its outcome reports whether the run
  // hung, whether the page loaded and the exit code.
  const auto outcome =
      drive(std::move(options),
            {
                native([&](DesktopShell& shell) {
                  GtkWindow* window = shell.window("main");
                  ASSERT_NE(window, nullptr);
                  title = gtk_window_get_title(window);
                  GdkPixbuf* icon = gtk_window_get_icon(window);
                  // The icon counts only if it is present and exactly 512 by 512 pixels.
                  icon_set = icon != nullptr && gdk_pixbuf_get_width(icon) == 512 &&
                             gdk_pixbuf_get_height(icon) == 512;
                  // The size actually allocated to the web view, not the size that was requested.
                  width = gtk_widget_get_allocated_width(GTK_WIDGET(shell.view()));
                  height = gtk_widget_get_allocated_height(GTK_WIDGET(shell.view()));
                }),
                evaluate(R"(
            if (document.readyState !== 'complete') await new Promise((r) => addEventListener('load', r, { once: true }));
            const bridge = window.__KORVEL_DESKTOP__;
            return { href: location.href, title: document.title, ready: document.readyState,
                     bridge: bridge ? Object.keys(bridge).sort() : null,
                     text: document.body ? document.body.innerText.length : 0,
                     canvas: document.getElementById('main-canvas') instanceof HTMLCanvasElement };)",
                         &page),
                // Every asset over the scheme: status, real content-type header, whole body.
                evaluate("const assets = " + assetKeysJson() + R"(;
            const wrong = [];
            for (const a of assets) {
              const r = await fetch(a.key);
              const body = await r.arrayBuffer();
              if (r.status !== 200 || r.headers.get('content-type') !== a.type || body.byteLength !== a.size)
                wrong.push([a.key, r.status, r.headers.get('content-type'), body.byteLength]);
            }
            const viaDots = await fetch('/assets/../index.html?x=1#y');
            return { checked: assets.length, wrong, viaDots: viaDots.status };)",
                         &fetched),
                evaluate(R"(
            const r = await fetch('/examples/no-such-example.korv.json');
            return { status: r.status, ok: r.ok };)",
                         &missing),
                evaluate(R"(
            const keys = )" + assetKeysJson() +
                             R"(.map(a => a.key).filter(k => k.endsWith('.wasm'));
            const compiled = [];
            for (const k of keys) compiled.push(!!(await WebAssembly.compileStreaming(fetch(k))));
            return compiled;)",
                         &wasm),
                // The analysis worker and, through it, the WebAssembly engine: mesh a rectangle.
                evaluate(worker_asset.empty() ? std::string("return 'no worker asset';") : R"(
            const worker = new Worker(')" + worker_asset + R"(', { type: 'module' });
            return await new Promise((resolve) => {
              // No limit of its own: the run's hang limit ends a worker that never answers.
              worker.onerror = (e) => resolve({ error: String(e.message) });
              worker.onmessage = (e) => {
                if (e.data.type === 'mesh-progress') return;
                resolve({ type: e.data.type, elements: e.data.elementCount, message: e.data.message });
              };
              worker.postMessage({ type: 'mesh', refinementLevel: 1, regions: [{ id: 'r1', materialId: 'concrete',
                vertices: [{ x: 0, y: 0 }, { x: 200, y: 0 }, { x: 200, y: 100 }, { x: 0, y: 100 }] }] });
            });)",
                         &worker),
                evaluate(R"(
            const bridge = window.__KORVEL_DESKTOP__;
            const outcome = async (p) => { try { return ['resolved', await p]; } catch (e) { return ['rejected', e]; } };
            return {
              probe: await outcome(bridge.invoke('check_gpu', {})),
              unknown: await outcome(bridge.invoke('check_gpus', {})),
              noRhs: await outcome(bridge.invoke('solve_gpu', { values: [1], colIdx: [0], rowPtr: [0, 1], n: 1, maxIter: 0, tolerance: 0 })),
              zeros: await outcome(bridge.invoke('solve_gpu', { values: [2], colIdx: [0], rowPtr: [0, 1], rhs: [0], n: 1, maxIter: 0, tolerance: 0 })),
              dwg: await outcome(bridge.invoke('convert_dwg_to_dxf', { dwgPath: 'relative.dwg' })),
              solve: await outcome(bridge.invoke('solve_gpu', { values: [4, 1, 1, 3], colIdx: [0, 1, 0, 1], rowPtr: [0, 2, 4], rhs: [1, 2], n: 2, maxIter: 0, tolerance: 1e-12 })),
              setTitle: await outcome(bridge.invoke('plugin:window|set_title', { value: 'x' })),
            };)",
                         &commands),
                evaluate(R"(
            const bridge = window.__KORVEL_DESKTOP__;
            const outcome = async (p) => { try { return ['resolved', await p]; } catch (e) { return ['rejected', e]; } };
            const before = await outcome(bridge.readTextFile(')" +
                             opened + R"('));
            const picked = await bridge.open({ title: 'Open', multiple: false, filters: [{ name: 'Korv', extensions: ['json'] }] });
            const text = await bridge.readTextFile(picked);
            const target = await bridge.save({ title: 'Save', defaultPath: 'saved.korv.json' });
            await bridge.writeTextFile(target, 'zapisano \u00b0C');
            const png = await bridge.save({ title: 'Export', defaultPath: 'view.png' });
            await bridge.writeFile(png, new Uint8Array([137, 80, 78, 71, 0, 255]));
            const notPicked = await outcome(bridge.writeTextFile('/tmp/korvel-not-picked.txt', 'x'));
            const cancelled = await bridge.open({ title: 'Open' });
            return { before: before[0], picked, text, target, notPicked: notPicked[0], cancelled };)",
                         &files),
                evaluate(R"(
            const started = Date.now();
            const nothing = alert('Saved <b>plan</b>');
            const answer = confirm('Discard changes?');
            return { alertReturned: nothing === undefined, isPromise: answer instanceof Promise, answer: await answer };)",
                         &dialogs),
                testing::screenshot((fs::path(KORVEL_TEST_OUTPUT_DIR) / "window_screenshot.png").string(),
                                    &colours),
                testing::closeWindow(),
            });

  // A hung run leaves the captured strings partly empty, so nothing after this would mean
  // anything.
  ASSERT_FALSE(outcome.timed_out);
  EXPECT_TRUE(outcome.loaded) << outcome.load_error;
  EXPECT_EQ(outcome.exit_code, 0);

  EXPECT_EQ(title, "Korvel — 2D Heat Transfer Analysis");
  EXPECT_EQ(width, 1280);
  EXPECT_EQ(height, 800);
  EXPECT_TRUE(icon_set);

  const json p = parsed(page);
  // The page is served over the application's own scheme, not from a file path.
  EXPECT_EQ(p["href"], "korvel://app/index.html");
  EXPECT_EQ(p["ready"], "complete");
  // The script sorts the bridge's keys, so this comparison does not depend on property order.
  EXPECT_EQ(
      p["bridge"],
      json::parse(
          R"(["confirm","invoke","message","open","readTextFile","save","writeFile","writeTextFile"])"));
  EXPECT_GT(p["text"].get<int>(), 0) << "the page shows text";
  EXPECT_EQ(p["canvas"], true) << "the page's main canvas";

  const json f = parsed(fetched);
  // Every record was fetched, not just some of them.
  EXPECT_EQ(f["checked"].get<std::size_t>(), embeddedAssetRecords().size());
  EXPECT_EQ(f["wrong"], json::array()) << fetched;
  // A path with ".." plus a query and a fragment must still resolve to a served file.
  EXPECT_EQ(f["viaDots"], 200);
  // A missing file gives 404 rather than a fallback page.
  EXPECT_EQ(parsed(missing)["status"], 404);
  // If there are no .wasm assets, the array is empty and this loop checks nothing.
  for (const auto& compiled : parsed(wasm)) EXPECT_TRUE(compiled.get<bool>()) << wasm;

  // The build always carries the analysis worker as its own entry.
  ASSERT_FALSE(worker_asset.empty());
  const json w = parsed(worker);
  // The script skips progress messages, so this is the first message of any other type.
  EXPECT_EQ(w["type"], "mesh-result") << worker;
  EXPECT_GT(w.value("elements", 0), 0) << worker;

  const json c = parsed(commands);
  const auto probe = c["probe"];
  // Whether the probe resolved or rejected, its second element is a string.
  EXPECT_TRUE(probe[1].is_string()) << commands;
  // The probe depends on the machine, so both outcomes are accepted; only a refusal's wording is
  // fixed.
  if (probe[0] == "rejected") {
    EXPECT_EQ(probe[1], "No GPU adapter available");
  }
  EXPECT_EQ(c["unknown"], json::parse(R"(["rejected", "Command check_gpus not found"])"));
  // A missing required key is rejected with an error that names both the key and the command.
  EXPECT_EQ(
      c["noRhs"],
      json::parse(
          R"(["rejected", "invalid args `rhs` for command `solve_gpu`: command solve_gpu missing required key rhs"])"));
  // This sits outside the probe branch, so a zero right-hand side must resolve to [0] even without
  // an adapter.
  EXPECT_EQ(c["zeros"], json::parse(R"(["resolved", [0.0]])")) << commands;
  std::cout << "check_gpu through the bridge: " << probe.dump() << "\n";
  // A real solve on the adapter the probe found (lavapipe under test), or the probe's refusal.
  if (probe[0] == "resolved") {
    ASSERT_EQ(c["solve"][0], "resolved") << commands;
    EXPECT_NEAR(c["solve"][1][0].get<double>(), 1.0 / 11.0, 1e-9);
    EXPECT_NEAR(c["solve"][1][1].get<double>(), 7.0 / 11.0, 1e-9);
  } else {
    EXPECT_EQ(c["solve"], json::parse(R"(["rejected", "No GPU adapter available"])"));
  }
  // A relative path is refused by its form alone.
  EXPECT_EQ(c["dwg"], json::parse(R"(["rejected", "Not an absolute path: relative.dwg"])"));
  // Only the state is checked; the rejection text is not fixed.
  EXPECT_EQ(c["setTitle"][0], "rejected");

  const json fl = parsed(files);
  // The file existed, but reading it before any dialog had picked it was refused. The same holds
  // for the unpicked write below.
  EXPECT_EQ(fl["before"], "rejected");
  EXPECT_EQ(fl["picked"], opened);
  // Expected outcome of reading the file written at the start: the text of the JSON object, with
  // the marker bytes in front gone and the trailing byte replaced.
  EXPECT_EQ(fl["text"], "{\"name\":\"Wand \xC5\xBC\"}\xEF\xBF\xBD") << "BOM dropped, bad byte replaced";
  EXPECT_EQ(fl["target"], saved);
  // The literal is split so that "C" is not read as another hex digit of the "\xB0" escape.
  EXPECT_EQ(testing::readFile(saved),
            "zapisano \xC2\xB0"
            "C");
  // The length is given because the bytes contain a NUL, which would end a plain C-string
  // constructor early.
  EXPECT_EQ(testing::readFile(image), std::string("\x89PNG\0\xFF", 6));
  EXPECT_EQ(fl["notPicked"], "rejected");
  // The rejected write must not have created the file either.
  EXPECT_FALSE(fs::exists("/tmp/korvel-not-picked.txt"));
  // The last open came after the picks were used up, so it resolves to null.
  EXPECT_TRUE(fl["cancelled"].is_null());

  const json d = parsed(dialogs);
  // alert returns undefined at once, while confirm returns a Promise that resolves to the prepared
  // dialogs' false.
  EXPECT_EQ(d, json::parse(R"({"alertReturned": true, "isPromise": true, "answer": false})"));
  // Confirms that the factory actually ran in this window.
  ASSERT_NE(prepared, nullptr);

  // A rendered page, not an empty surface.
  EXPECT_GT(colours, 8) << "screenshot: " << KORVEL_TEST_OUTPUT_DIR << "/window_screenshot.png";
}

// The first half of the next test, run in a process of its own.
TEST(Window, DISABLED_StoreAndCloseForTheNextRun) {
  // Run only when the next test spawns this binary with a filter; the DISABLED_ prefix keeps it
  // out of normal runs.
  KORVEL_REQUIRE_DISPLAY();
  std::string stored;
  const auto run = drive({}, {evaluate(R"(
                                localStorage.setItem('korvel-test-stored', 'kept');
                                addEventListener('beforeunload', () => localStorage.setItem('korvel-test-unload', 'ran'));
                                // Busy when the close comes (a long drawing or calculation): WebKit then
                                // reports the window closed before the handler has run.
                                setTimeout(() => { const until = performance.now() + 1500; while (performance.now() < until); });
                                return localStorage.getItem('korvel-test-stored');)",
                                       &stored),
                              testing::closeWindow()});
  ASSERT_FALSE(run.timed_out);
  EXPECT_EQ(run.exit_code, 0);
  // Results arrive JSON-encoded, so a string value keeps its quotes.
  EXPECT_EQ(stored, "\"kept\"");
}

TEST(Window, LocalStoragePersistsAcrossRunsAndClosingRunsBeforeUnload) {
  KORVEL_REQUIRE_DISPLAY();
  // Another process stores, registers a beforeunload handler and closes its
  // window; this one, on the same user folders, must find both values.
  std::string self = "/proc/self/exe";
  // The DISABLED_ test runs only with both this filter and the flag below.
  std::string filter = "--gtest_filter=Window.DISABLED_StoreAndCloseForTheNextRun";
  std::string disabled = "--gtest_also_run_disabled_tests";
  char* argv[] = {self.data(), filter.data(), disabled.data(), nullptr};
  pid_t pid = -1;
  // Re-runs this same test binary with the inherited environment, so both runs share the same user
  // folders.
  ASSERT_EQ(::posix_spawn(&pid, self.c_str(), nullptr, nullptr, argv, environ), 0);
  // No value here means the child outlived the hang limit.
  const auto first = waitExit(pid, testing::kHangLimit);
  ASSERT_TRUE(first.has_value());
  ASSERT_EQ(*first, 0) << "the storing run failed";

  std::string found;
  // The script reads both values and then removes them, so a later run starts without them.
  const auto run = drive({}, {evaluate(R"(
                                const got = [localStorage.getItem('korvel-test-stored'), localStorage.getItem('korvel-test-unload')];
                                localStorage.removeItem('korvel-test-stored');
                                localStorage.removeItem('korvel-test-unload');
                                return got;)",
                                       &found),
                              testing::closeWindow()});
  ASSERT_FALSE(run.timed_out);
  // "ran" shows the beforeunload handler ran before the first process exited, even though that
  // page was busy when the close came.
  EXPECT_EQ(found, R"(["kept","ran"])");
}

// Waits (from the event loop) until `done` holds or the time is up.
Step waitUntil(std::function<bool()> done) {
  // Checks `done` every 50 ms on the event loop.
  return testing::pollUntil(std::move(done), testing::kHangLimit, nullptr, std::chrono::milliseconds(50));
}

// Counts the page's downloads that have ended, whether saved, failed or cancelled.
Step countEndedDownloads(int* ended) {
  // Hooks the web context, so every download the view starts is counted when its finished signal
  // fires. The counter must outlive the shell, since the handlers keep its address.
  return [ended](DesktopShell& shell, std::function<void()> next) {
    g_signal_connect(webkit_web_view_get_context(shell.view()), "download-started",
                     G_CALLBACK(+[](WebKitWebContext*, WebKitDownload* download, gpointer counter) {
                       g_signal_connect(download, "finished", G_CALLBACK(+[](WebKitDownload*, gpointer n) {
                                          ++*static_cast<int*>(n);
                                        }),
                                        counter);
                     }),
                     ended);
    next();
  };
}

// A page download, as the exports start one: a link to a blob with a file name.
std::string downloadScript(const std::string& name, const std::string& text) {
  // json(...).dump() escapes both values as quoted JavaScript string literals. For example, a
  // newline becomes \n inside the script.
  return "const a = document.createElement('a');"
         "a.href = URL.createObjectURL(new Blob([" +
         json(text).dump() + "], { type: 'application/octet-stream' })); a.download = " + json(name).dump() +
         "; document.body.append(a); a.click(); a.remove(); return true;";
}

TEST(Window, APageDownloadIsSavedWhereTheSaveDialogSays) {
  KORVEL_REQUIRE_DISPLAY();
  testing::TempDir dir;
  const fs::path table = dir / "table.csv";
  // A folder stands where the report is to go: the write must fail.
  const fs::path unwritable = dir / "report.pdf";
  // A folder at the report's path makes the file write fail there.
  fs::create_directory(unwritable);
  // A file outside the picks, which must stay as written.
  testing::writeFile(dir / "elsewhere.csv", "untouched");
  PreparedDialogs* prepared = nullptr;
  StartupOptions options;
  // Picks: the table's place, a place that cannot be written; then cancel.
  options.hooks.make_dialogs = [&](GtkWindow*) {
    auto made =
        std::make_unique<PreparedDialogs>(std::vector<std::string>{table.string(), unwritable.string()});
    prepared = made.get();
    return made;
  };
  std::string ignored;
  std::vector<std::string> shown, titles;  // the dialogs go with the window
  int ended = 0;
  // Each wait gates the next download, so the saves consume the picks in download order.
  const auto outcome = drive(std::move(options),
                             {
                                 countEndedDownloads(&ended),
                                 evaluate(downloadScript("table.csv", "x;y\n1;2\n"), &ignored),
                                 waitUntil([&] { return fs::exists(table); }),
                                 evaluate(downloadScript("report.pdf", "%PDF-1.4"), &ignored),
                                 waitUntil([&] { return prepared != nullptr && !prepared->shown.empty(); }),
                                 evaluate(downloadScript("cancelled.png", "png"), &ignored),
                                 // A cancelled download says nothing and leaves nothing.
                                 waitUntil([&] { return ended == 3; }),
                                 native([&](DesktopShell&) {
                                   // Copied inside the run; once the window closes, `prepared` no
                                   // longer points to live dialogs.
                                   shown = prepared->shown;
                                   titles = prepared->save_titles;
                                 }),
                                 testing::closeWindow(),
                             });
  ASSERT_FALSE(outcome.timed_out);
  EXPECT_EQ(testing::readFile(table), "x;y\n1;2\n");
  // Each dialog says what it saves.
  EXPECT_EQ(titles, (std::vector<std::string>{"Export CSV", "Export PDF", "Export PNG"}));
  // The cancelled download produced no message.
  ASSERT_EQ(shown.size(), 1u) << "only the failed write is reported";
  EXPECT_TRUE(shown[0].starts_with("failed to write " + unwritable.string())) << shown[0];
  // The failed write left nothing inside the folder.
  EXPECT_TRUE(fs::is_empty(unwritable));
  EXPECT_EQ(testing::readFile(dir / "elsewhere.csv"), "untouched");
  std::size_t entries = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir.path())) ++entries;
  // Three entries means no temporary or partial files were left behind.
  EXPECT_EQ(entries, 3u) << "the table, the folder and the untouched file, nothing else";
}

TEST(Window, ACorruptIconLeavesTheDefaultAndTheProgramRuns) {
  KORVEL_REQUIRE_DISPLAY();
  // Starts like a PNG signature but is not a decodable image.
  static constexpr unsigned char kNotAPng[] = {0x89, 'P', 'N', 'G', 1, 2, 3};
  StartupOptions options;
  // The hook replaces the embedded icon bytes.
  options.hooks.icon_png = kNotAPng;
  // Starts true, so the check fails if the native step never ran.
  bool has_icon = true;
  const auto outcome = drive(
      std::move(options),
      {native([&](DesktopShell& shell) { has_icon = gtk_window_get_icon(shell.window("main")) != nullptr; }),
       testing::closeWindow()});
  EXPECT_TRUE(outcome.loaded);
  EXPECT_EQ(outcome.exit_code, 0);
  // The window is left without an icon rather than with a broken one.
  EXPECT_FALSE(has_icon);
}

TEST(Window, AMalformedAssetTableIsAFatalStartupError) {
  static constexpr unsigned char kData[] = {0};
  // Two records share the same key.
  const AssetRecord records[] = {{"/index.html", kData, 1}, {"/index.html", kData, 1}};
  StartupOptions options;
  options.assets = records;
  ::testing::internal::CaptureStderr();
  // There are no steps: startup is expected to fail before any page loads.
  const auto outcome = drive(std::move(options), {});
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(outcome.exit_code, kFatalStartupExit);
  EXPECT_NE(err.find("the generated application context panicked during its creation"), std::string::npos)
      << err;
}

// --- the program itself ------------------------------------------------------

struct Spawned {
  // Stays -1 when spawning fails.
  pid_t pid = -1;
};

// Changes this process's own environment, with nullptr meaning unset, because the child inherits
// environ. Callers restore what they changed. A non-negative fd becomes the child's stderr.
Spawned spawnProgram(const std::vector<std::pair<std::string, const char*>>& env_changes, int stderr_fd) {
  for (const auto& [name, value] : env_changes) {
    if (value == nullptr) {
      ::unsetenv(name.c_str());
    } else {
      ::setenv(name.c_str(), value, 1);
    }
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (stderr_fd >= 0) posix_spawn_file_actions_adddup2(&actions, stderr_fd, STDERR_FILENO);
  std::string program = KORVEL_PROGRAM;
  char* argv[] = {program.data(), nullptr};
  Spawned spawned;
  // EXPECT rather than ASSERT, so a failed spawn still frees the file actions and returns pid -1.
  EXPECT_EQ(::posix_spawn(&spawned.pid, program.c_str(), &actions, nullptr, argv, environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  return spawned;
}

TEST(Program, WithoutADisplayItSaysWhyAndExitsNonZero) {
  const char* display = std::getenv("DISPLAY");
  // The values are copied because the strings getenv returned may not survive the unsetenv and
  // setenv calls.
  const std::string saved_display = display ? display : "";
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  const std::string saved_wayland = wayland ? wayland : "";
  testing::TempDir dir;
  const auto err_path = dir / "stderr.txt";
  // The parent closes its copy right after the spawn; the child keeps its own duplicate as stderr.
  const int fd = ::open(err_path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0600);
  const auto spawned = spawnProgram({{"DISPLAY", nullptr}, {"WAYLAND_DISPLAY", nullptr}}, fd);
  ::close(fd);
  // Only variables that were set before are restored.
  if (display) ::setenv("DISPLAY", saved_display.c_str(), 1);
  if (wayland) ::setenv("WAYLAND_DISPLAY", saved_wayland.c_str(), 1);
  const auto code = waitExit(spawned.pid, testing::kHangLimit);
  ASSERT_TRUE(code.has_value());
  EXPECT_EQ(*code, kFatalStartupExit);
  const std::string err = testing::readFile(err_path);
  EXPECT_NE(err.find("cannot open a display"), std::string::npos) << err;
}

TEST(Program, StartsShowsItsWindowAndClosesCleanly) {
  KORVEL_REQUIRE_DISPLAY();
  // The X11 lookup below finds the window by this exact title.
  const std::string title = "Korvel — 2D Heat Transfer Analysis";
  const auto spawned = spawnProgram({}, -1);
  bool shown = false;
  const auto end = std::chrono::steady_clock::now() + testing::kHangLimit;
  // Polls every 200 ms until the window appears or the hang limit passes.
  while (!shown && std::chrono::steady_clock::now() < end) {
    ASSERT_FALSE(waitExit(spawned.pid, std::chrono::seconds(0)).has_value()) << "the program ended early";
    shown = testing::x11WindowExists(title);
    if (!shown) std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  ASSERT_TRUE(shown) << "no window titled " << title;
  // Closed as a window manager closes it, as soon as it is shown: a close
  // request is answered whether or not the page has finished loading.
  EXPECT_TRUE(testing::x11CloseWindow(title));
  const auto code = waitExit(spawned.pid, testing::kHangLimit);
  // A program still running after the close is killed and reaped, so no process outlives the test;
  // the assertion below then fails.
  if (!code) {
    ::kill(spawned.pid, SIGKILL);
    ::waitpid(spawned.pid, nullptr, 0);
  }
  ASSERT_TRUE(code.has_value()) << "the program did not end after its window was closed";
  EXPECT_EQ(*code, 0);
}

}  // namespace
}  // namespace korvel::host
