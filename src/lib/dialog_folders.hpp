// Where the file dialogs open: in the folder of the file picked last in any
// of them during this run (a project opened or saved, an export written), and
// in the home folder before the first pick. Without it the toolkit opens a
// save dialog in the program's working folder, which is wherever it was
// started from.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace korvel::host {

class DialogFolders {
 public:
  explicit DialogFolders(std::filesystem::path home) : home_(std::move(home)) {}

  // The folder the next dialog opens in: the last pick's folder while it
  // still is one, else the home folder.
  std::filesystem::path startFolder() const;
  // Remembers the folder of a path a dialog answered.
  void picked(const std::filesystem::path& file);

 private:
  std::filesystem::path home_;
  std::filesystem::path last_;
};

// A save dialog's default path taken apart: the folder it names (empty for a
// bare name) and the name the dialog proposes.
struct DefaultPath {
  std::filesystem::path folder;
  std::string name;
};
DefaultPath splitDefaultPath(std::string_view default_path);

}  // namespace korvel::host
