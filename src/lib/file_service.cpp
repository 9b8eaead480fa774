#include "file_service.hpp"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "safe_open.hpp"

namespace korvel::host {

namespace fs = std::filesystem;

std::optional<fs::path> canonicalTarget(std::string_view text) {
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

std::string forbiddenPathText(std::string_view path) {
  return "forbidden path: " + std::string(path) + " was not picked in a file dialog";
}

void FileService::allowRead(const fs::path& picked) {
  if (auto canonical = canonicalTarget(picked.string())) read_scope_.insert(*canonical);
}

void FileService::allowWrite(const fs::path& picked) {
  if (auto canonical = canonicalTarget(picked.string())) write_scope_.insert(*canonical);
}

std::optional<fs::path> FileService::readable(std::string_view path) const {
  auto canonical = canonicalTarget(path);
  if (!canonical || !read_scope_.contains(*canonical)) return std::nullopt;
  return canonical;
}

std::optional<fs::path> FileService::writable(std::string_view path) const {
  auto canonical = canonicalTarget(path);
  if (!canonical || !write_scope_.contains(*canonical)) return std::nullopt;
  return canonical;
}

FileResult FileService::readFile(std::string_view path) const {
  const auto target = readable(path);
  if (!target) return FileResult::failure(forbiddenPathText(path));
  OpenedFile opened = openRegularForReading(*target, path);
  if (!opened.fd) return FileResult::failure(std::move(opened.error));
  std::string bytes, error;
  if (!readWhole(opened, bytes, error)) {
    return FileResult::failure("failed to read " + std::string(path) + ": " + error);
  }
  return FileResult::success(std::move(bytes));
}

bool FileService::exists(std::string_view path, std::string& error) const {
  const auto target = readable(path) ? readable(path) : writable(path);
  if (!target) {
    error = forbiddenPathText(path);
    return false;
  }
  error.clear();
  std::error_code ec;
  return fs::exists(*target, ec);
}

FileResult FileService::writeFile(std::string_view path, std::string_view bytes) const {
  const auto target = writable(path);
  if (!target) return FileResult::failure(forbiddenPathText(path));
  return replaceFileAtomically(*target, bytes);
}

namespace {

// ".korvel-" and six random letters: short enough for any folder that takes
// the target's own name, so no name the folder allows is refused for the
// length of its temporary.
constexpr std::string_view kTempPrefix = ".korvel-";

UniqueFd createTemporary(int folder, std::string& name) {
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  for (int attempt = 0; attempt < 100; ++attempt) {
    unsigned char random[6];
    if (::getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) return UniqueFd{};
    name = kTempPrefix;
    for (unsigned char r : random) name.push_back(kLetters[r % (sizeof kLetters - 1)]);
    UniqueFd fd{::openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600)};
    if (fd || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return UniqueFd{};
}

bool writeAll(int fd, std::string_view bytes) {
  std::size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    written += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

FileResult replaceFileAtomically(const fs::path& target, std::string_view bytes) {
  const auto fail = [&](const std::string& what) {
    return FileResult::failure("failed to write " + target.string() + ": " + what);
  };
  // Everything happens relative to the folder opened (without following a
  // link) here: a folder swapped for a link after the check cannot redirect
  // the temporary file or the rename to another place.
  const UniqueFd folder = openFolderNofollow(target.parent_path());
  if (!folder) {
    if (errno == ELOOP || errno == ENOTDIR)
      return fail("a folder on the way was replaced by a link or a file");
    return fail(std::strerror(errno));
  }
  const std::string name = target.filename().string();

  struct stat existing {};
  const bool exists = ::fstatat(folder.get(), name.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0;
  if (exists && !S_ISREG(existing.st_mode)) {
    return fail("it is no longer a regular file (a link, folder or device now stands there)");
  }
  mode_t mode = 0666;
  if (exists) {
    mode = existing.st_mode & 07777;
  } else {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode &= ~mask;
  }

  std::string temp;
  UniqueFd fd = createTemporary(folder.get(), temp);
  if (!fd) return fail(std::strerror(errno));
  const auto abandon = [&](int saved_errno) {
    fd = UniqueFd{};
    ::unlinkat(folder.get(), temp.c_str(), 0);
    return fail(std::strerror(saved_errno));
  };
  if (!writeAll(fd.get(), bytes)) return abandon(errno);
  // The owner and group stay the file's where the system lets us keep them
  // (our own files, a group we belong to); otherwise the new file is ours.
  if (exists && ::fchown(fd.get(), existing.st_uid, existing.st_gid) != 0) {
    [[maybe_unused]] const int group_only = ::fchown(fd.get(), static_cast<uid_t>(-1), existing.st_gid);
  }
  if (::fchmod(fd.get(), mode) != 0) return abandon(errno);
  if (::fsync(fd.get()) != 0) return abandon(errno);
  if (::close(fd.release()) != 0) {
    const int saved = errno;
    ::unlinkat(folder.get(), temp.c_str(), 0);
    return fail(std::strerror(saved));
  }
  if (::renameat(folder.get(), temp.c_str(), folder.get(), name.c_str()) != 0) {
    const int saved = errno;
    ::unlinkat(folder.get(), temp.c_str(), 0);
    return fail(std::strerror(saved));
  }
  ::fsync(folder.get());
  return FileResult::success({});
}

}  // namespace korvel::host
