// File access for the page, limited to the paths the user picked in a native
// dialog during this run: open dialogs grant reading, save dialogs grant
// writing. Paths are compared in canonical form, so "a/../b" or a symbolic
// link cannot reach a file that was not picked; the file is then opened
// without following links (see safe_open.hpp), so a link swapped in after
// the check cannot either. Only regular files up to kMaxReadBytes are read.
#pragma once

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "korvel/result.hpp"

namespace korvel::host {

// The bytes read on success of a read; the refusal or failure text otherwise.
using FileResult = Result<std::string>;

class FileService {
 public:
  // Record a path returned by an open dialog (readable from now on).
  void allowRead(const std::filesystem::path& picked);
  // Record a path returned by a save dialog (writable from now on).
  void allowWrite(const std::filesystem::path& picked);

  // The canonical form of an allowed path, or nothing when it is out of scope.
  std::optional<std::filesystem::path> readable(std::string_view path) const;
  std::optional<std::filesystem::path> writable(std::string_view path) const;

  FileResult readFile(std::string_view path) const;
  bool exists(std::string_view path, std::string& error) const;
  // Writes to a temporary file beside the target, then renames it over the
  // target, so a failed write never destroys the old file.
  FileResult writeFile(std::string_view path, std::string_view bytes) const;

 private:
  std::set<std::filesystem::path> read_scope_;
  std::set<std::filesystem::path> write_scope_;
};

// The canonical form of a path whose file may not exist yet: the existing
// parent folder resolved, the final name kept. Nothing for a relative path or
// a missing parent folder.
std::optional<std::filesystem::path> canonicalTarget(std::string_view path);

// The text of a refusal for a path outside the scope.
std::string forbiddenPathText(std::string_view path);

// Writes bytes beside the target under a short temporary name and renames it
// over the target, all relative to the target's folder opened without
// following links; the target's permission bits, and where allowed its owner
// and group, are kept when it exists. A target that is no longer a regular
// file is refused. (A hard link to the old file keeps the old content: the
// save is a new file, so a failed write never leaves a half-written one.)
FileResult replaceFileAtomically(const std::filesystem::path& target, std::string_view bytes);

}  // namespace korvel::host
