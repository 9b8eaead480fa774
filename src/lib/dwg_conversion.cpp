/*
 * Turns a picked DWG drawing into DXF text by running an outside converter. prepareDwgConversion
 * checks the path: it must be absolute, a regular file and picked. It resolves the path and opens
 * the file once, then keeps the open file in a shared CheckedDrawing held by the step it returns;
 * a failed check yields a step that only answers its text. The step, convertChecked, looks the
 * converter up on the search path and copies the open file into a fresh private folder. It runs
 * the converter on the copy under a time limit and stop token, then reads the DXF written beside
 * the copy and requires it to be valid UTF-8.
 */
#include "dwg_conversion.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>

#include "file_service.hpp"
#include "process_runner.hpp"
#include "safe_open.hpp"
#include "utf8.hpp"

namespace korvel::host {

namespace {

// The program name looked up on the environment's search path by findOnPath.
constexpr std::string_view kConverter = "dwg2dxf";

ConversionResult failure(std::string text) {
  return ConversionResult::failure(std::move(text));
}

}  // namespace

// Only the last dot inside the final name counts: "/a/b.dwg" gives name_start 3 and dot 4, so the
// result is "/a/b.dxf". "/a/.hidden" has its dot at name_start, giving "/a/.hidden.dxf". "/a.b/c"
// has its dot before the name, giving "/a.b/c.dxf".
std::string dxfPathFor(std::string_view dwg_path) {
  const auto slash = dwg_path.rfind('/');
  const std::size_t name_start = slash == std::string_view::npos ? 0 : slash + 1;
  const auto dot = dwg_path.rfind('.');
  std::string out(dwg_path);
  if (dot != std::string_view::npos && dot > name_start) {
    out.resize(dot);
  }
  return out + ".dxf";
}

std::string converterNotFoundText() {
  return "dwg2dxf not found. Install LibreDWG:\n"
         "• Ubuntu/Debian: sudo apt install libredwg-tools\n"
         "• macOS: brew install libredwg\n"
         "• Windows: download from https://github.com/LibreDWG/libredwg/releases";
}

namespace {

// A fresh folder of our own (mode 0700) under the system's temporary folder,
// removed with everything in it when the conversion ends.
class PrivateFolder {
 public:
  // TMPDIR is used only when it is absolute. mkdtemp fills in the X's in place; on failure path_
  // stays empty, which callers test and the destructor skips.
  PrivateFolder() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern =
        (base && base[0] == '/' ? std::string(base) : std::string("/tmp")) + "/korvel-dwg-XXXXXX";
    if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~PrivateFolder() {
    if (path_.empty()) return;
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);  // removes links, never what they point at
  }
  PrivateFolder(const PrivateFolder&) = delete;
  PrivateFolder& operator=(const PrivateFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Copies from the current offset of `from` to the end into a new entry `name` of the open folder.
// O_EXCL and O_NOFOLLOW refuse any entry or link already there. Interrupted reads and writes are
// retried and short writes are looped until the chunk is out. On failure `error` holds the
// system's text, and any partial copy is left for the folder's removal.
bool copyInto(int from, int folder, const std::string& name, std::string& error) {
  const UniqueFd to{
      ::openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600)};
  if (!to) {
    error = std::strerror(errno);
    return false;
  }
  char buffer[1 << 16];
  for (;;) {
    const ssize_t n = ::read(from, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = std::strerror(errno);
      return false;
    }
    if (n == 0) return true;
    for (ssize_t done = 0; done < n;) {
      const ssize_t w = ::write(to.get(), buffer + done, static_cast<std::size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w < 0) {
        error = std::strerror(errno);
        return false;
      }
      done += w;
    }
  }
}

}  // namespace

namespace {

// A drawing that passed the checks, opened once.
struct CheckedDrawing {
  std::string shown;  // the path as the page gave it
  // Only its file name is used: the copy gets that name.
  std::filesystem::path canonical;
  // Closed once the copy is made, so the converter never sees this descriptor.
  OpenedFile file;
  std::string search_path;
  // Given to the converter run and quoted in the timeout text.
  std::chrono::seconds time_limit;
};

std::string secondsText(std::chrono::seconds time) {
  return std::to_string(time.count()) + (time.count() == 1 ? " second" : " seconds");
}

// The converter's error output as a failure quotes it: whole when it is
// short, else its last bytes (from a character's start) after a line saying
// how much was left out.
std::string errorOutputText(const ProcessOutcome& outcome) {
  // error_bytes counts everything the converter wrote to standard error, while standard_error
  // holds only the kept tail. Past the limit, up to three UTF-8 continuation bytes are dropped so
  // the tail starts on a character. Example: with 20000 written, 16384 kept and one continuation
  // byte skipped, 3617 bytes are reported as left out.
  std::string_view tail = outcome.standard_error;
  if (outcome.error_bytes <= tail.size()) return utf8Lossy(tail);
  std::size_t skip = 0;
  while (skip < 3 && skip < tail.size() && (static_cast<unsigned char>(tail[skip]) & 0xC0) == 0x80) ++skip;
  tail.remove_prefix(skip);
  return "(the first " + std::to_string(outcome.error_bytes - tail.size()) +
         " bytes of its error output are left out)\n" + utf8Lossy(tail);
}

ConversionResult convertChecked(CheckedDrawing& drawing, const std::stop_token& stop) {
  bool unusable = false;
  // When the lookup finds nothing, `unusable` chooses between a permission error and the
  // not-installed text.
  const auto converter = findOnPath(kConverter, drawing.search_path, unusable);
  if (!converter) {
    if (unusable) return failure(std::string("Failed to run dwg2dxf: ") + std::strerror(EACCES));
    return failure(converterNotFoundText());
  }

  // The converter writes its DXF beside its input. Given a copy in a folder
  // of our own, it can neither overwrite a DXF beside the user's drawing nor
  // be sent through a link to a file elsewhere.
  const PrivateFolder work;
  // An empty path means mkdtemp failed and errno still holds its reason.
  if (work.path().empty()) return failure(std::string("Failed to run dwg2dxf: ") + std::strerror(errno));
  const UniqueFd folder = openFolderNofollow(work.path());
  const std::string name = drawing.canonical.filename().string();
  std::string error;
  if (!folder) return failure(std::string("Failed to run dwg2dxf: ") + std::strerror(errno));
  if (!copyInto(drawing.file.fd.get(), folder.get(), name, error)) {
    return failure("Failed to run dwg2dxf: " + error);
  }
  // The drawing's descriptor is closed as soon as its bytes are copied.
  drawing.file.fd = UniqueFd{};

  const std::string copy = (work.path() / name).string();
  RunLimits limits;
  limits.time_limit = drawing.time_limit;
  // Standard output is discarded; only the tail of the error output is kept for the failure text.
  limits.kept_output_bytes = 0;
  limits.kept_error_bytes = kConverterErrorTailBytes;
  limits.stop = stop;
  const ProcessOutcome outcome = runProcess(*converter, {copy}, limits);
  if (!outcome.started) {
    // A start failing with ENOENT answers the same not-installed text as a failed lookup.
    if (outcome.start_errno == ENOENT) return failure(converterNotFoundText());
    return failure(std::string("Failed to run dwg2dxf: ") + std::strerror(outcome.start_errno));
  }
  // A stop request is reported before a timeout, so a closing program never reads as a slow
  // drawing.
  if (outcome.stopped) return failure("dwg2dxf was stopped: the program is closing");
  if (outcome.timed_out) {
    return failure("dwg2dxf did not finish within " + secondsText(drawing.time_limit) +
                   " and was stopped (the drawing may be too large or damaged)");
  }
  // An exit by signal (not exited) counts as a failure as well as a nonzero code.
  if (!outcome.exited || outcome.exit_code != 0) {
    return failure("dwg2dxf failed: " + errorOutputText(outcome));
  }

  const std::filesystem::path dxf_path{dxfPathFor(copy)};
  struct stat produced {};
  // The result is looked for by name in the private folder without following a link; the file is
  // then opened under a name derived from the user's path, so errors name the DXF beside the
  // drawing.
  if (::fstatat(folder.get(), dxf_path.filename().c_str(), &produced, AT_SYMLINK_NOFOLLOW) != 0) {
    return failure("dwg2dxf did not produce a DXF file");
  }
  OpenedFile dxf = openRegularForReading(dxf_path, dxfPathFor(drawing.shown));
  if (!dxf.fd) return failure("Failed to read converted DXF: " + dxf.error);
  std::string text;
  if (!readWhole(dxf, text, error)) {
    return failure("Failed to read converted DXF: " + error);
  }
  if (!isValidUtf8(text)) return failure("Failed to read converted DXF: stream did not contain valid UTF-8");
  return ConversionResult::success(std::move(text));
}

// Lets prepareDwgConversion always return a callable step, with a failed check answered when the
// step runs.
ConversionStep failingStep(std::string text) {
  return [text = std::move(text)](const std::stop_token&) { return failure(text); };
}

}  // namespace

// The checks run in order: absolute, stat'd as a regular file, then asked about the picks. Only
// then is the path resolved and opened, through open_picked when one is given, else by its
// canonical path.
ConversionStep prepareDwgConversion(std::string_view dwg_path, const ConversionEnvironment& environment) {
  const std::string path(dwg_path);
  // Only exactly the file the user picked is converted: absolute, existing,
  // a regular file, picked.
  if (path.empty() || path.front() != '/') return failingStep("Not an absolute path: " + path);
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return failingStep("File not found: " + path);
  if (!S_ISREG(info.st_mode)) return failingStep("Not a regular file: " + path);
  if (!environment.picked || !environment.picked(path)) {
    return failingStep("Not a file picked in this session: " + path);
  }
  const auto canonical = canonicalTarget(path);
  if (!canonical) return failingStep("File not found: " + path);
  // Opened once, without following links: what is converted is what was checked.
  OpenedFile file =
      environment.open_picked ? environment.open_picked(path) : openRegularForReading(*canonical, path);
  // Shared so that copies of the returned std::function all use one opened file.
  auto drawing = std::make_shared<CheckedDrawing>(
      CheckedDrawing{path, *canonical, std::move(file), environment.search_path, environment.time_limit});
  if (!drawing->file.fd) return failingStep("Failed to read " + path + ": " + drawing->file.error);
  return [drawing](const std::stop_token& stop) { return convertChecked(*drawing, stop); };
}

ConversionResult convertDwgToDxf(std::string_view dwg_path, const ConversionEnvironment& environment,
                                 const std::stop_token& stop) {
  // Prepares and runs at once on the calling thread.
  return prepareDwgConversion(dwg_path, environment)(stop);
}

}  // namespace korvel::host
