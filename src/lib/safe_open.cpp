/*
 * Opens a file the user picked by walking its canonical path from the root one folder at a time
 * with openat and O_NOFOLLOW, so a link put in place of the file or of any folder above it makes
 * the open fail. openRegularForReading opens the parent folder through openFolderNofollow and
 * hands the last name to openRegularIn. openRegularIn opens without blocking, uses fstat to check
 * that the file is regular and within kMaxReadBytes, then makes the descriptor blocking again.
 * readWhole reads that descriptor to its end under the same limit, and UniqueFd closes each
 * descriptor when it is replaced or destroyed.
 */
#include "safe_open.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace korvel::host {

namespace fs = std::filesystem;

UniqueFd::~UniqueFd() {
  if (fd_ >= 0) ::close(fd_);
}

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
  if (this != &other) {
    // The old descriptor is closed before the other is taken, so each step of the folder walk
    // closes the folder it came from.
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.release();
  }
  return *this;
}

UniqueFd openFolderNofollow(const fs::path& folder) {
  if (!folder.is_absolute()) {
    errno = EINVAL;
    return UniqueFd{};
  }
  // The walk starts at the root: relative_path drops the leading slash, so "/a/b" is walked as "a"
  // and then "b".
  UniqueFd current{::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
  for (const auto& part : folder.relative_path()) {
    // A failed openat leaves current invalid with errno set, and this returns it so the caller can
    // read that errno.
    if (!current) return current;
    const std::string name = part.string();
    // An empty part comes from a trailing slash, as in "/a/", and is skipped.
    if (name.empty() || name == ".") continue;
    if (name == "..") {
      errno = EINVAL;  // a canonical path holds none; refuse rather than climb
      return UniqueFd{};
    }
    current =
        UniqueFd{::openat(current.get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)};
  }
  return current;
}

std::string tooLargeText(std::string_view shown, std::uintmax_t size) {
  // MiB are rounded down by the shift: a file of 268435457 bytes is shown as 256 MiB, above a
  // limit also shown as 256.
  return "refused: " + std::string(shown) + " is " + std::to_string(size >> 20) + " MiB; files above " +
         std::to_string(kMaxReadBytes >> 20) + " MiB are not read";
}

OpenedFile openRegularForReading(const fs::path& canonical, std::string_view shown) {
  const UniqueFd folder = openFolderNofollow(canonical.parent_path());
  if (!folder) {
    OpenedFile opened;
    // O_NOFOLLOW on a link gives ELOOP, and O_DIRECTORY on a file gives ENOTDIR.
    if (errno == ELOOP || errno == ENOTDIR) {
      opened.error =
          "refused: a folder on the way to " + std::string(shown) + " was replaced by a link or a file";
    } else {
      opened.error = "failed to open " + std::string(shown) + ": " + std::strerror(errno);
    }
    return opened;
  }
  return openRegularIn(folder.get(), canonical.filename().string(), shown);
}

OpenedFile openRegularIn(int folder, const std::string& name, std::string_view shown) {
  OpenedFile opened;
  // Resetting fd closes the descriptor, so a refused file is never returned open.
  const auto fail = [&](std::string text) {
    opened.fd = UniqueFd{};
    opened.error = std::move(text);
    return std::move(opened);
  };
  // Non-blocking, so that a pipe without a writer cannot hold the window.
  opened.fd =
      UniqueFd{::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)};
  if (!opened.fd) {
    if (errno == ELOOP)
      return fail("refused: " + std::string(shown) + " is now a link, not the file that was picked");
    return fail("failed to open " + std::string(shown) + ": " + std::strerror(errno));
  }
  if (::fstat(opened.fd.get(), &opened.info) != 0) {
    return fail("failed to open " + std::string(shown) + ": " + std::strerror(errno));
  }
  if (!S_ISREG(opened.info.st_mode)) {
    return fail("refused: " + std::string(shown) +
                " is not a regular file (a folder, device or pipe is not read)");
  }
  if (static_cast<std::uintmax_t>(opened.info.st_size) > kMaxReadBytes) {
    return fail(tooLargeText(shown, static_cast<std::uintmax_t>(opened.info.st_size)));
  }
  // Clearing O_NONBLOCK lets readWhole block as usual. If F_GETFL fails, the flags are left as
  // they are.
  const int flags = ::fcntl(opened.fd.get(), F_GETFL);
  if (flags >= 0) ::fcntl(opened.fd.get(), F_SETFL, flags & ~O_NONBLOCK);
  return opened;
}

bool readWhole(const OpenedFile& opened, std::string& out, std::string& error) {
  const int fd = opened.fd.get();
  out.clear();
  // The size reserved is the one fstat gave at open, which may differ by the time of reading.
  out.reserve(static_cast<std::size_t>(opened.info.st_size));
  char buffer[1 << 16];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      error = std::strerror(errno);
      return false;
    }
    if (n == 0) return true;
    // The file is checked against the limit again as it is read, because st_size was taken at open
    // and the file may have grown since.
    if (out.size() + static_cast<std::size_t>(n) > kMaxReadBytes) {
      error = "the file grew past " + std::to_string(kMaxReadBytes >> 20) + " MiB while it was read";
      return false;
    }
    out.append(buffer, static_cast<std::size_t>(n));
  }
}

}  // namespace korvel::host
