/*
 * Grants and performs file access limited to picked paths. Picks are keyed by their
 * canonicalTarget form and pinned with pinPick into a read or a write scope. Each later call looks
 * the pick up by canonical path, reopens its folder through openPickedFolder and works on the
 * final name inside that folder. Reads compare the opened file's identity with the pinned one.
 * Writes go through replaceFileIn, a temporary file renamed over the target, after which the new
 * identity is stored in the pin so later access reaches the saved file.
 */
#include "file_service.hpp"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>

#include "text_sniff.hpp"

namespace korvel::host {

namespace fs = std::filesystem;

// An existing path, including a link, is resolved whole. Otherwise only the parent is resolved and
// the name is appended: "/home/u/new.txt" gives "/home/u/new.txt" once "/home/u" resolves. A path
// with no final name, such as "/home/u/", gives nothing.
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
  // Appending "." or ".." to the parent would not name a file in that folder.
  if (name == "." || name == "..") return std::nullopt;
  auto parent = fs::canonical(path.parent_path(), ec);
  if (ec) return std::nullopt;
  return parent / name;
}

std::string forbiddenPathText(std::string_view path) {
  return "forbidden path: " + std::string(path) + " was not picked in a file dialog";
}

void FileService::allowRead(const fs::path& picked) {
  const auto canonical = canonicalTarget(picked.string());
  if (!canonical) return;
  // A path that cannot be resolved or pinned is silently left out; picking the same path again
  // replaces its old pin.
  if (auto pinned = pinPick(*canonical)) read_scope_.insert_or_assign(*canonical, std::move(*pinned));
}

void FileService::allowWrite(const fs::path& picked) {
  const auto canonical = canonicalTarget(picked.string());
  if (!canonical) return;
  if (auto pinned = pinPick(*canonical)) write_scope_.insert_or_assign(*canonical, std::move(*pinned));
}

// The pointer points into the map and stays valid until that map is changed.
const PickedPath* FileService::pickedFor(const std::map<fs::path, PickedPath>& scope,
                                         std::string_view path) const {
  const auto canonical = canonicalTarget(path);
  if (!canonical) return nullptr;
  const auto found = scope.find(*canonical);
  return found == scope.end() ? nullptr : &found->second;
}

std::optional<fs::path> FileService::readable(std::string_view path) const {
  const PickedPath* picked = pickedFor(read_scope_, path);
  if (picked == nullptr) return std::nullopt;
  return picked->canonical;
}

std::optional<fs::path> FileService::writable(std::string_view path) const {
  const PickedPath* picked = pickedFor(write_scope_, path);
  if (picked == nullptr) return std::nullopt;
  return picked->canonical;
}

OpenedFile FileService::openPicked(std::string_view path) const {
  OpenedFile opened;
  const PickedPath* picked = pickedFor(read_scope_, path);
  if (picked == nullptr) {
    opened.error = forbiddenPathText(path);
    return opened;
  }
  const UniqueFd folder = openPickedFolder(*picked, path, opened.error);
  if (!folder) return opened;
  opened = openRegularIn(folder.get(), picked->canonical.filename().string(), path);
  // A pin without a file identity is refused too, as is a file whose identity differs from the one
  // pinned.
  if (opened.fd && (!picked->file || identityOf(opened.info) != *picked->file)) {
    opened.fd = UniqueFd{};
    opened.error = replacedSincePickText(path);
  }
  return opened;
}

FileResult FileService::readFile(std::string_view path) const {
  OpenedFile opened = openPicked(path);
  if (!opened.fd) return FileResult::failure(std::move(opened.error));
  std::string bytes, error;
  if (!readWhole(opened, bytes, error)) {
    return FileResult::failure("failed to read " + std::string(path) + ": " + error);
  }
  return FileResult::success(std::move(bytes));
}

FileResult FileService::readTextFile(std::string_view path) const {
  OpenedFile opened = openPicked(path);
  if (!opened.fd) return FileResult::failure(std::move(opened.error));
  // Reads at most kTextSniffBytes, sized from st_size, with pread, which leaves the file offset
  // untouched so readWhole still reads from the start. A file that shrank ends the loop at zero
  // and the head is trimmed to what arrived.
  std::string head(std::min<std::size_t>(kTextSniffBytes, static_cast<std::size_t>(opened.info.st_size)),
                   '\0');
  std::size_t got = 0;
  while (got < head.size()) {
    const ssize_t n = ::pread(opened.fd.get(), head.data() + got, head.size() - got, static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0)
      return FileResult::failure("failed to read " + std::string(path) + ": " + std::strerror(errno));
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  head.resize(got);
  if (const auto reason = notTextReason(head)) {
    return FileResult::failure("refused: " + std::string(path) + " is not a text file: " + *reason);
  }
  std::string bytes, error;
  if (!readWhole(opened, bytes, error)) {
    return FileResult::failure("failed to read " + std::string(path) + ": " + error);
  }
  return FileResult::success(std::move(bytes));
}

// A pick from either scope may be asked about. The name is stat'd without following a link, so a
// link standing at the name counts as existing. `error` is cleared so a plain "no" carries no
// text.
bool FileService::exists(std::string_view path, std::string& error) const {
  const PickedPath* picked = pickedFor(read_scope_, path);
  if (picked == nullptr) picked = pickedFor(write_scope_, path);
  if (picked == nullptr) {
    error = forbiddenPathText(path);
    return false;
  }
  error.clear();
  const UniqueFd folder = openPickedFolder(*picked, path, error);
  if (!folder) return false;
  struct stat info {};
  return ::fstatat(folder.get(), picked->canonical.filename().c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0;
}

FileResult FileService::writeFile(std::string_view path, std::string_view bytes) {
  const auto canonical = canonicalTarget(path);
  // Looked up directly rather than through pickedFor, because the pin is updated after the write.
  const auto target = canonical ? write_scope_.find(*canonical) : write_scope_.end();
  if (target == write_scope_.end()) return FileResult::failure(forbiddenPathText(path));
  PickedPath& picked = target->second;
  std::string error;
  const UniqueFd folder = openPickedFolder(picked, path, error);
  if (!folder) return FileResult::failure(std::move(error));
  FileIdentity written;
  FileResult result = replaceFileIn(folder.get(), picked.canonical.filename().string(),
                                    picked.canonical.string(), bytes, &written);
  if (!result.ok) return result;
  // The file now at the picked name is our own: a later write or read of the
  // same pick reaches it.
  picked.file = written;
  if (const auto read = read_scope_.find(picked.canonical);
      read != read_scope_.end() && read->second.folders == picked.folders) {
    read->second.file = written;
  }
  return result;
}

namespace {

// ".korvel-" and six random letters: short enough for any folder that takes
// the target's own name, so no name the folder allows is refused for the
// length of its temporary.
constexpr std::string_view kTempPrefix = ".korvel-";

// Makes up to 100 names of the prefix and six letters from the 62-character table. It stops early
// on a short random read or on any open error other than EEXIST. After the last collision errno is
// set to EEXIST, so callers report it.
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

// Loops over short writes and retries interrupted ones; on false, errno holds the failing write's
// reason.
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
  // Everything happens relative to the folder opened (without following a
  // link) here: a folder swapped for a link after the check cannot redirect
  // the temporary file or the rename to another place.
  const UniqueFd folder = openFolderNofollow(target.parent_path());
  if (!folder) {
    // ELOOP or ENOTDIR from opening the folder without following links means a part of the path is
    // now a link or a file.
    const std::string reason = errno == ELOOP || errno == ENOTDIR
                                   ? "a folder on the way was replaced by a link or a file"
                                   : std::strerror(errno);
    return FileResult::failure("failed to write " + target.string() + ": " + reason);
  }
  return replaceFileIn(folder.get(), target.filename().string(), target.string(), bytes);
}

FileResult replaceFileIn(int folder, const std::string& name, std::string_view shown, std::string_view bytes,
                         FileIdentity* written) {
  const auto fail = [&](const std::string& what) {
    return FileResult::failure("failed to write " + std::string(shown) + ": " + what);
  };
  struct stat existing {};
  const bool exists = ::fstatat(folder, name.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0;
  if (exists && !S_ISREG(existing.st_mode)) {
    return fail("it is no longer a regular file (a link, folder or device now stands there)");
  }
  // A new file gets 0666 minus the umask, for example 0644 under umask 022. The umask is read by
  // setting it to 0 and restoring it at once, since the call only returns the old value by
  // replacing it.
  mode_t mode = 0666;
  if (exists) {
    // An existing target keeps all its permission bits, set-id and sticky bits included.
    mode = existing.st_mode & 07777;
  } else {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode &= ~mask;
  }

  std::string temp;
  UniqueFd fd = createTemporary(folder, temp);
  if (!fd) return fail(std::strerror(errno));
  const auto abandon = [&](int saved_errno) {
    fd = UniqueFd{};
    ::unlinkat(folder, temp.c_str(), 0);
    return fail(std::strerror(saved_errno));
  };
  if (!writeAll(fd.get(), bytes)) return abandon(errno);
  // The owner and group stay the file's where the system lets us keep them
  // (our own files, a group we belong to); otherwise the new file is ours.
  if (exists && ::fchown(fd.get(), existing.st_uid, existing.st_gid) != 0) {
    // When the full owner change is refused, only the group is tried; its result is ignored, and
    // failing leaves the file ours.
    [[maybe_unused]] const int group_only = ::fchown(fd.get(), static_cast<uid_t>(-1), existing.st_gid);
  }
  // The mode is set after the owner change, which can clear set-id bits.
  if (::fchmod(fd.get(), mode) != 0) return abandon(errno);
  // The content reaches the disk before the rename, so the name never points at a file whose
  // content is not yet on disk.
  if (::fsync(fd.get()) != 0) return abandon(errno);
  struct stat made {};
  // The temporary's identity is taken now; after the rename it is the target's.
  if (::fstat(fd.get(), &made) != 0) return abandon(errno);
  // A failing close can report a delayed write error. release() hands the descriptor over so
  // UniqueFd does not close it again.
  if (::close(fd.release()) != 0) {
    const int saved = errno;
    ::unlinkat(folder, temp.c_str(), 0);
    return fail(std::strerror(saved));
  }
  if (::renameat(folder, temp.c_str(), folder, name.c_str()) != 0) {
    const int saved = errno;
    ::unlinkat(folder, temp.c_str(), 0);
    return fail(std::strerror(saved));
  }
  // The rename reaches the disk with the folder; the folder may have been
  // opened only to stand on, so it is opened for reading to be synced.
  if (const UniqueFd readable{::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)}; readable) {
    ::fsync(readable.get());
  }
  // Only filled on full success, so a failed save never changes a pin.
  if (written != nullptr) *written = identityOf(made);
  return FileResult::success({});
}

}  // namespace korvel::host
