#include "dwg_conversion.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "file_service.hpp"
#include "process_runner.hpp"
#include "safe_open.hpp"
#include "utf8.hpp"

namespace korvel::host {

namespace {

constexpr std::string_view kConverter = "dwg2dxf";

ConversionResult failure(std::string text) {
  return ConversionResult::failure(std::move(text));
}

}  // namespace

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

ConversionResult convertDwgToDxf(std::string_view dwg_path, const ConversionEnvironment& environment) {
  const std::string path(dwg_path);
  // Only exactly the file the user picked is converted: absolute, existing,
  // a regular file, picked.
  if (path.empty() || path.front() != '/') return failure("Not an absolute path: " + path);
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return failure("File not found: " + path);
  if (!S_ISREG(info.st_mode)) return failure("Not a regular file: " + path);
  if (!environment.picked || !environment.picked(path)) {
    return failure("Not a file picked in this session: " + path);
  }
  const auto canonical = canonicalTarget(path);
  if (!canonical) return failure("File not found: " + path);
  // Opened once, without following links: what is converted is what was checked.
  OpenedFile dwg = openRegularForReading(*canonical, path);
  if (!dwg.fd) return failure("Failed to read " + path + ": " + dwg.error);

  bool unusable = false;
  const auto converter = findOnPath(kConverter, environment.search_path, unusable);
  if (!converter) {
    if (unusable) return failure(std::string("Failed to run dwg2dxf: ") + std::strerror(EACCES));
    return failure(converterNotFoundText());
  }

  // The converter writes its DXF beside its input. Given a copy in a folder
  // of our own, it can neither overwrite a DXF beside the user's drawing nor
  // be sent through a link to a file elsewhere.
  const PrivateFolder work;
  if (work.path().empty()) return failure(std::string("Failed to run dwg2dxf: ") + std::strerror(errno));
  const UniqueFd folder = openFolderNofollow(work.path());
  const std::string name = canonical->filename().string();
  std::string error;
  if (!folder) return failure(std::string("Failed to run dwg2dxf: ") + std::strerror(errno));
  if (!copyInto(dwg.fd.get(), folder.get(), name, error)) return failure("Failed to run dwg2dxf: " + error);
  dwg.fd = UniqueFd{};

  const std::string copy = (work.path() / name).string();
  const ProcessOutcome outcome = runProcess(*converter, {copy});
  if (!outcome.started) {
    if (outcome.start_errno == ENOENT) return failure(converterNotFoundText());
    return failure(std::string("Failed to run dwg2dxf: ") + std::strerror(outcome.start_errno));
  }
  if (!outcome.exited || outcome.exit_code != 0) {
    return failure("dwg2dxf failed: " + utf8Lossy(outcome.standard_error));
  }

  const std::filesystem::path dxf_path{dxfPathFor(copy)};
  struct stat produced {};
  if (::fstatat(folder.get(), dxf_path.filename().c_str(), &produced, AT_SYMLINK_NOFOLLOW) != 0) {
    return failure("dwg2dxf did not produce a DXF file");
  }
  OpenedFile dxf = openRegularForReading(dxf_path, dxfPathFor(path));
  if (!dxf.fd) return failure("Failed to read converted DXF: " + dxf.error);
  std::string text;
  if (!readWhole(dxf, text, error)) {
    return failure("Failed to read converted DXF: " + error);
  }
  if (!isValidUtf8(text)) return failure("Failed to read converted DXF: stream did not contain valid UTF-8");
  return ConversionResult::success(std::move(text));
}

}  // namespace korvel::host
