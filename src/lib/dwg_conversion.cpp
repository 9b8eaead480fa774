#include "dwg_conversion.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "process_runner.hpp"
#include "utf8.hpp"

namespace korvel::host {

namespace {

constexpr std::string_view kConverter = "dwg2dxf";

// What identifies one version of a file: a rewrite changes at least one.
struct FileStamp {
  dev_t device;
  ino_t inode;
  off_t size;
  timespec modified;
  timespec changed;

  bool same_as(const FileStamp& other) const {
    const auto same_time = [](const timespec& a, const timespec& b) {
      return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
    };
    return device == other.device && inode == other.inode && size == other.size &&
           same_time(modified, other.modified) && same_time(changed, other.changed);
  }
};

std::optional<FileStamp> stamp_of(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return std::nullopt;
  return FileStamp{info.st_dev, info.st_ino, info.st_size, info.st_mtim, info.st_ctim};
}

ConversionResult failure(std::string text) {
  return {false, {}, std::move(text)};
}

}  // namespace

std::string dxf_path_for(std::string_view dwg_path) {
  const auto slash = dwg_path.rfind('/');
  const std::size_t name_start = slash == std::string_view::npos ? 0 : slash + 1;
  const auto dot = dwg_path.rfind('.');
  std::string out(dwg_path);
  if (dot != std::string_view::npos && dot > name_start) {
    out.resize(dot);
  }
  return out + ".dxf";
}

std::string converter_not_found_text() {
  return "dwg2dxf not found. Install LibreDWG:\n"
         "• Ubuntu/Debian: sudo apt install libredwg-tools\n"
         "• macOS: brew install libredwg\n"
         "• Windows: download from https://github.com/LibreDWG/libredwg/releases";
}

ConversionResult convert_dwg_to_dxf(std::string_view dwg_path, const ConversionEnvironment& environment) {
  const std::string path(dwg_path);
  // The converter reads and writes beside this path, so it must name exactly
  // the file the user picked: absolute, existing, a regular file, picked.
  if (path.empty() || path.front() != '/') return failure("Not an absolute path: " + path);
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return failure("File not found: " + path);
  if (!S_ISREG(info.st_mode)) return failure("Not a regular file: " + path);
  if (!environment.picked || !environment.picked(path)) {
    return failure("Not a file picked in this session: " + path);
  }

  const std::string dxf_path = dxf_path_for(path);
  const auto before = stamp_of(dxf_path);

  bool unusable = false;
  const auto converter = find_on_path(kConverter, environment.search_path, unusable);
  if (!converter) {
    if (unusable) return failure(std::string("Failed to run dwg2dxf: ") + std::strerror(EACCES));
    return failure(converter_not_found_text());
  }
  const ProcessOutcome outcome = run_process(*converter, {path});
  if (!outcome.started) {
    if (outcome.start_errno == ENOENT) return failure(converter_not_found_text());
    return failure(std::string("Failed to run dwg2dxf: ") + std::strerror(outcome.start_errno));
  }
  if (!outcome.exited || outcome.exit_code != 0) {
    return failure("dwg2dxf failed: " + utf8_lossy(outcome.standard_error));
  }

  const auto after = stamp_of(dxf_path);
  // A DXF left from an earlier conversion, untouched by this run, is not the
  // answer to this one.
  if (!after || (before && before->same_as(*after))) return failure("dwg2dxf did not produce a DXF file");

  std::ifstream in(dxf_path, std::ios::binary);
  if (!in) return failure(std::string("Failed to read converted DXF: ") + std::strerror(errno));
  std::ostringstream buffer;
  buffer << in.rdbuf();
  if (in.bad()) return failure("Failed to read converted DXF: read error");
  std::string text = buffer.str();
  if (!is_valid_utf8(text))
    return failure("Failed to read converted DXF: stream did not contain valid UTF-8");

  if (!before) ::unlink(dxf_path.c_str());
  return {true, std::move(text), {}};
}

}  // namespace korvel::host
