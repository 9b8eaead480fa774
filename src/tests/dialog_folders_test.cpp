#include <gtest/gtest.h>

#include <filesystem>

#include "dialog_folders.hpp"
#include "test_files.hpp"

namespace korvel::host {
namespace {

namespace fs = std::filesystem;

TEST(DialogFolders, DialogsOpenInTheLastPicksFolderAndAtHomeBeforeIt) {
  testing::TempDir dir;
  fs::create_directories(dir / "home");
  fs::create_directories(dir / "projects" / "wall");
  DialogFolders folders(dir / "home");
  EXPECT_EQ(folders.startFolder(), dir / "home");
  folders.picked(dir / "projects" / "wall" / "w1.korv.json");
  EXPECT_EQ(folders.startFolder(), dir / "projects" / "wall");
  // A pick that is no path of a file leaves the last folder.
  folders.picked("relative.json");
  EXPECT_EQ(folders.startFolder(), dir / "projects" / "wall");
  // A folder removed since is not offered.
  fs::remove_all(dir / "projects");
  EXPECT_EQ(folders.startFolder(), dir / "home");
}

TEST(DialogFolders, ADefaultPathIsTakenApartIntoFolderAndName) {
  struct Case {
    const char* given;
    const char* folder;
    const char* name;
  };
  const Case cases[] = {
      {"model.korv.json", "", "model.korv.json"},
      {"/home/ann/plans/model.korv.json", "/home/ann/plans", "model.korv.json"},
      {"/model.korv.json", "/", "model.korv.json"},
      {"/home/ann/", "/home/ann", ""},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    const DefaultPath split = splitDefaultPath(c.given);
    EXPECT_EQ(split.folder, fs::path(c.folder)) << c.given;
    EXPECT_EQ(split.name, c.name) << c.given;
  }
}

}  // namespace
}  // namespace korvel::host
