// What a dialog's pick was, kept so that a later open reaches exactly the
// picked file: the identity (device and inode) of every folder from the root
// down to the file's own folder, and of the file itself when one stood there.
// A path alone cannot say this: a folder swapped for another by renaming, or
// another file (a hard link to a secret, say) renamed onto the picked name,
// leaves the path spelled the same. The folders are then opened one by one
// from the root, each relative to the one before and without following a
// link, and each must still be the folder that was picked; what the final
// descriptor names cannot be moved under us any more.
#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "safe_open.hpp"

namespace korvel::host {

struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  bool operator==(const FileIdentity&) const = default;
};

FileIdentity identityOf(const struct stat& info);

struct PickedPath {
  std::filesystem::path canonical;
  std::vector<FileIdentity> folders;  // "/" first, the file's own folder last
  std::optional<FileIdentity> file;   // nothing when no file stood there at the pick
};

// Records the folders and the file at a canonical path as they stand now.
// Nothing when a folder on the way cannot be opened or is not a folder.
std::optional<PickedPath> pinPick(const std::filesystem::path& canonical);

// The picked file's folder, reached from the root one folder at a time; each
// must be the folder recorded at the pick. An invalid descriptor and the
// refusal in `error` otherwise (`shown` is the path as the page gave it).
UniqueFd openPickedFolder(const PickedPath& picked, std::string_view shown, std::string& error);

// The refusal for a file that is no longer the one that was picked.
std::string replacedSincePickText(std::string_view shown);

}  // namespace korvel::host
