// File access for the page, limited to the paths the user picked in a native
// dialog during this run: open dialogs grant reading, save dialogs grant
// writing. Paths are compared in canonical form, so "a/../b" or a symbolic
// link cannot reach a file that was not picked. What a pick was is kept as
// the identities of its folders and file (see picked_path.hpp), so a folder
// swapped by renaming or another file renamed onto the picked name cannot be
// reached either. Only regular files up to kMaxReadBytes are read.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "korvel/result.hpp"
#include "picked_path.hpp"
#include "safe_open.hpp"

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

  // The picked file opened for reading, or the refusal: out of scope, no
  // longer the file that was picked, not a regular file, too large.
  OpenedFile openPicked(std::string_view path) const;
  FileResult readFile(std::string_view path) const;
  // The same for a file read as text: one whose first bytes show that it is
  // not text (see text_sniff.hpp) is refused before the rest is read.
  FileResult readTextFile(std::string_view path) const;
  bool exists(std::string_view path, std::string& error) const;
  // Writes to a temporary file beside the target, then renames it over the
  // target, so a failed write never destroys the old file.
  FileResult writeFile(std::string_view path, std::string_view bytes);

 private:
  const PickedPath* pickedFor(const std::map<std::filesystem::path, PickedPath>& scope,
                              std::string_view path) const;

  std::map<std::filesystem::path, PickedPath> read_scope_;
  std::map<std::filesystem::path, PickedPath> write_scope_;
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
// The same in a folder already opened; `shown` names the target in the texts.
// On success the value holds nothing and `written` (when given) the new
// file's identity.
FileResult replaceFileIn(int folder, const std::string& name, std::string_view shown, std::string_view bytes,
                         FileIdentity* written = nullptr);

}  // namespace korvel::host
