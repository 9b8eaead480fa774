// Opening a file the user picked so that what is opened is what was checked:
// the path is walked from the root one folder at a time and no symbolic link
// is followed on the way, so a link swapped in after the check (for the file
// or any folder above it) makes the open fail instead of reaching another
// file. The checked path is canonical, so it holds no link of its own.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace korvel::host {

// A file descriptor that closes itself.
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  ~UniqueFd();
  UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept;
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;

  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }
  int release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_ = -1;
};

// The folder at an absolute, canonical path, opened without following links.
// An invalid descriptor and errno set on failure (ELOOP or ENOTDIR where a
// link or a file stands in for a folder).
UniqueFd openFolderNofollow(const std::filesystem::path& folder);

// Largest file the host reads for the page: far above any project, drawing or
// results file, and far below what a bridge answer can carry.
inline constexpr std::size_t kMaxReadBytes = std::size_t{256} << 20;

struct OpenedFile {
  UniqueFd fd;
  struct stat info {};
  std::string error;  // empty on success
};

// Opens a picked file for reading: no link followed, never blocking on a
// pipe or device, and refused unless it is a regular file of at most
// kMaxReadBytes. `shown` is the path as the page gave it, for the texts.
OpenedFile openRegularForReading(const std::filesystem::path& canonical, std::string_view shown);
// The same for the file of this name in a folder already opened.
OpenedFile openRegularIn(int folder, const std::string& name, std::string_view shown);

// Reads an opened regular file whole; a file that grows past kMaxReadBytes
// while it is read is refused. Nothing on failure, with the reason in `error`.
bool readWhole(const OpenedFile& opened, std::string& out, std::string& error);

// The refusal for a file above the size limit.
std::string tooLargeText(std::string_view shown, std::uintmax_t size);

}  // namespace korvel::host
