#include "picked_path.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace korvel::host {

namespace fs = std::filesystem;

namespace {

// A folder opened only to stand on (O_PATH): enough to open, stat and rename
// relative to it, and it needs no read permission on the folder, as a path
// walk by the system needs none.
constexpr int kFolderFlags = O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// The names of the folders below the root on the way to the file, in order.
std::vector<std::string> folderNames(const fs::path& canonical) {
  std::vector<std::string> names;
  for (const auto& part : canonical.parent_path().relative_path()) {
    const std::string name = part.string();
    if (!name.empty() && name != ".") names.push_back(name);
  }
  return names;
}

bool identityOfFd(int fd, FileIdentity& identity) {
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISDIR(info.st_mode)) return false;
  identity = identityOf(info);
  return true;
}

}  // namespace

FileIdentity identityOf(const struct stat& info) {
  return FileIdentity{info.st_dev, info.st_ino};
}

std::string replacedSincePickText(std::string_view shown) {
  return "refused: " + std::string(shown) +
         " is no longer the file that was picked (it was moved or replaced since); pick it again";
}

std::optional<PickedPath> pinPick(const fs::path& canonical) {
  if (!canonical.is_absolute() || !canonical.has_filename()) return std::nullopt;
  const std::vector<std::string> names = folderNames(canonical);
  for (const auto& name : names)
    if (name == "..") return std::nullopt;  // a canonical path holds none
  PickedPath picked;
  picked.canonical = canonical;
  UniqueFd current{::open("/", kFolderFlags)};
  FileIdentity identity;
  if (!current || !identityOfFd(current.get(), identity)) return std::nullopt;
  picked.folders.push_back(identity);
  for (const auto& name : names) {
    current = UniqueFd{::openat(current.get(), name.c_str(), kFolderFlags)};
    if (!current || !identityOfFd(current.get(), identity)) return std::nullopt;
    picked.folders.push_back(identity);
  }
  struct stat info {};
  if (::fstatat(current.get(), canonical.filename().c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
    picked.file = identityOf(info);
  } else if (errno != ENOENT) {
    return std::nullopt;
  }
  return picked;
}

UniqueFd openPickedFolder(const PickedPath& picked, std::string_view shown, std::string& error) {
  const std::vector<std::string> names = folderNames(picked.canonical);
  if (names.size() + 1 != picked.folders.size()) {
    error = replacedSincePickText(shown);
    return UniqueFd{};
  }
  // Errors that mean something stands where the picked folder stood; any
  // other (no permission, no memory) is said as the system says it.
  const auto refuse = [&](const fs::path& folder) {
    const int saved = errno;
    if (saved == 0 || saved == ENOENT || saved == ENOTDIR || saved == ELOOP) {
      error = "refused: the folder " + folder.string() + " on the way to " + std::string(shown) +
              " was moved, replaced or made a link since the file was picked";
    } else {
      error = "failed to open " + std::string(shown) + ": " + std::strerror(saved);
    }
    return UniqueFd{};
  };
  fs::path folder = "/";
  errno = 0;
  UniqueFd current{::open("/", kFolderFlags)};
  FileIdentity identity;
  if (!current || !identityOfFd(current.get(), identity) || identity != picked.folders[0])
    return refuse(folder);
  for (std::size_t i = 0; i < names.size(); ++i) {
    folder /= names[i];
    errno = 0;
    current = UniqueFd{::openat(current.get(), names[i].c_str(), kFolderFlags)};
    if (!current || !identityOfFd(current.get(), identity) || identity != picked.folders[i + 1]) {
      return refuse(folder);
    }
  }
  return current;
}

}  // namespace korvel::host
