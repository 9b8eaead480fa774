#include "file_service.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <system_error>

namespace korvel::host {

namespace fs = std::filesystem;

std::optional<fs::path> canonical_target(std::string_view text) {
  if (text.empty()) return std::nullopt;
  const fs::path path{std::string(text)};
  if (!path.is_absolute() || !path.has_filename()) return std::nullopt;
  std::error_code ec;
  // An existing file (or a link to one) resolves whole.
  if (fs::exists(path, ec)) {
    auto resolved = fs::canonical(path, ec);
    if (!ec) return resolved;
    return std::nullopt;
  }
  const auto name = path.filename();
  if (name == "." || name == "..") return std::nullopt;
  auto parent = fs::canonical(path.parent_path(), ec);
  if (ec) return std::nullopt;
  return parent / name;
}

std::string forbidden_path_text(std::string_view path) {
  return "forbidden path: " + std::string(path) + " was not picked in a file dialog";
}

void FileService::allow_read(const fs::path& picked) {
  if (auto canonical = canonical_target(picked.string())) read_scope_.insert(*canonical);
}

void FileService::allow_write(const fs::path& picked) {
  if (auto canonical = canonical_target(picked.string())) write_scope_.insert(*canonical);
}

std::optional<fs::path> FileService::readable(std::string_view path) const {
  auto canonical = canonical_target(path);
  if (!canonical || !read_scope_.contains(*canonical)) return std::nullopt;
  return canonical;
}

std::optional<fs::path> FileService::writable(std::string_view path) const {
  auto canonical = canonical_target(path);
  if (!canonical || !write_scope_.contains(*canonical)) return std::nullopt;
  return canonical;
}

FileResult FileService::read_file(std::string_view path) const {
  const auto target = readable(path);
  if (!target) return {false, {}, forbidden_path_text(path)};
  std::ifstream in(*target, std::ios::binary);
  if (!in) return {false, {}, "failed to open " + std::string(path) + ": " + std::strerror(errno)};
  std::ostringstream buffer;
  buffer << in.rdbuf();
  if (in.bad()) return {false, {}, "failed to read " + std::string(path)};
  return {true, buffer.str(), {}};
}

bool FileService::exists(std::string_view path, std::string& error) const {
  const auto target = readable(path) ? readable(path) : writable(path);
  if (!target) {
    error = forbidden_path_text(path);
    return false;
  }
  error.clear();
  std::error_code ec;
  return fs::exists(*target, ec);
}

FileResult FileService::write_file(std::string_view path, std::string_view bytes) const {
  const auto target = writable(path);
  if (!target) return {false, {}, forbidden_path_text(path)};
  return replace_file_atomically(*target, bytes);
}

FileResult replace_file_atomically(const fs::path& target, std::string_view bytes) {
  const auto fail = [&](const std::string& what) {
    return FileResult{false, {}, "failed to write " + target.string() + ": " + what};
  };
  std::string pattern =
      (target.parent_path() / std::string(".").append(target.filename().string()).append(".XXXXXX")).string();
  const int fd = ::mkstemp(pattern.data());
  if (fd < 0) return fail(std::strerror(errno));
  const std::string temp = pattern;
  const auto abandon = [&](int saved_errno) {
    ::close(fd);
    ::unlink(temp.c_str());
    return fail(std::strerror(saved_errno));
  };

  struct stat existing {};
  mode_t mode = 0666;
  if (::stat(target.c_str(), &existing) == 0) {
    mode = existing.st_mode & 07777;
  } else {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode &= ~mask;
  }
  if (::fchmod(fd, mode) != 0) return abandon(errno);

  std::size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      return abandon(errno);
    }
    written += static_cast<std::size_t>(n);
  }
  if (::fsync(fd) != 0) return abandon(errno);
  if (::close(fd) != 0) {
    const int saved = errno;
    ::unlink(temp.c_str());
    return fail(std::strerror(saved));
  }
  if (::rename(temp.c_str(), target.c_str()) != 0) {
    const int saved = errno;
    ::unlink(temp.c_str());
    return fail(std::strerror(saved));
  }
  return {true, {}, {}};
}

}  // namespace korvel::host
