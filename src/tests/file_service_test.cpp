#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>

#include <filesystem>

#include "file_service.hpp"
#include "test_files.hpp"

namespace korvel::host {
namespace {

namespace fs = std::filesystem;
using testing::readFile;
using testing::TempDir;
using testing::writeFile;

TEST(FileService, NothingIsReachableBeforeADialogPicksIt) {
  TempDir dir;
  writeFile(dir / "plan.korv.json", "{}");
  FileService files;
  const auto read = files.readFile((dir / "plan.korv.json").string());
  EXPECT_FALSE(read.ok);
  EXPECT_NE(read.error.find("forbidden path"), std::string::npos);
  EXPECT_FALSE(files.writeFile((dir / "plan.korv.json").string(), "x").ok);
  EXPECT_EQ(readFile(dir / "plan.korv.json"), "{}");
  // Not even a file in the user's home folder.
  if (const char* home = std::getenv("HOME")) {
    EXPECT_FALSE(files.readFile(std::string(home) + "/.bashrc").ok);
  }
}

TEST(FileService, OpenGrantsReadingAndSaveGrantsWriting) {
  TempDir dir;
  writeFile(dir / "opened.korv.json", "{\"a\":1}");
  FileService files;
  files.allowRead(dir / "opened.korv.json");
  files.allowWrite(dir / "saved.korv.json");

  const auto read = files.readFile((dir / "opened.korv.json").string());
  ASSERT_TRUE(read.ok) << read.error;
  EXPECT_EQ(read.value, "{\"a\":1}");
  // An opened file is not writable, a saved one not readable.
  EXPECT_FALSE(files.writeFile((dir / "opened.korv.json").string(), "x").ok);
  EXPECT_EQ(readFile(dir / "opened.korv.json"), "{\"a\":1}");
  ASSERT_TRUE(files.writeFile((dir / "saved.korv.json").string(), "saved").ok);
  EXPECT_EQ(readFile(dir / "saved.korv.json"), "saved");
  EXPECT_FALSE(files.readFile((dir / "saved.korv.json").string()).ok);
  // A neighbour of a picked file is not picked.
  writeFile(dir / "other.json", "secret");
  EXPECT_FALSE(files.readFile((dir / "other.json").string()).ok);
}

TEST(FileService, PathsAreComparedInCanonicalForm) {
  TempDir dir;
  fs::create_directory(dir / "sub");
  writeFile(dir / "picked.json", "picked");
  writeFile(dir / "secret.json", "secret");
  fs::create_symlink(dir / "secret.json", dir / "sub" / "link.json");
  FileService files;
  files.allowRead(dir / "picked.json");
  files.allowWrite(dir / "out.png");

  // Another spelling of the picked file reaches it.
  EXPECT_TRUE(files.readFile((dir / "sub" / ".." / "picked.json").string()).ok);
  // A link to an unpicked file does not, nor does a relative path.
  EXPECT_FALSE(files.readFile((dir / "sub" / "link.json").string()).ok);
  EXPECT_FALSE(files.readFile("picked.json").ok);
  EXPECT_FALSE(files.writeFile("out.png", "x").ok);
  EXPECT_TRUE(files.writeFile((dir / "sub" / ".." / "out.png").string(), "png").ok);
  EXPECT_EQ(readFile(dir / "out.png"), "png");
}

TEST(FileService, WritesReplaceTheTargetWholeAndKeepItsPermissions) {
  TempDir dir;
  const auto target = dir / "plan.korv.json";
  writeFile(target, std::string(10000, 'o'));
  ::chmod(target.c_str(), 0640);
  FileService files;
  files.allowWrite(target);
  const std::string bytes("new\0bytes", 9);
  ASSERT_TRUE(files.writeFile(target.string(), bytes).ok);
  EXPECT_EQ(readFile(target), bytes);
  EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  // No temporary file is left beside it.
  std::size_t entries = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir.path())) ++entries;
  EXPECT_EQ(entries, 1u);
}

// A file-size limit of one byte for as long as it lives: the kernel refuses
// writes past it for every user, root included, so the failure it makes is one
// no privilege bypasses. The signal such a write raises is ignored meanwhile,
// so the write answers EFBIG instead of ending the test.
class FileSizeLimit {
 public:
  FileSizeLimit() {
    ::getrlimit(RLIMIT_FSIZE, &saved_);
    rlimit tight = saved_;
    tight.rlim_cur = 1;
    ::setrlimit(RLIMIT_FSIZE, &tight);
    previous_ = std::signal(SIGXFSZ, SIG_IGN);
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, previous_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit saved_{};
  void (*previous_)(int) = SIG_DFL;
};

TEST(FileService, AFailedWriteLeavesTheOldFileAndNoTemporary) {
  TempDir dir;
  const auto target = dir / "plan.korv.json";
  writeFile(target, "old");
  FileService files;
  files.allowWrite(target);
  FileResult result;
  {
    const FileSizeLimit limit;
    result = files.writeFile(target.string(), "new and longer");
  }
  EXPECT_FALSE(result.ok);
  EXPECT_NE(result.error.find("File too large"), std::string::npos) << result.error;
  EXPECT_EQ(readFile(target), "old");
  std::size_t entries = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir.path())) ++entries;
  EXPECT_EQ(entries, 1u);
}

TEST(FileService, AFailedRenameLeavesTheOldFileAndNoTemporary) {
  // The target is a folder: the new bytes are written, the rename fails.
  TempDir dir;
  fs::create_directory(dir / "plan.korv.json");
  writeFile(dir / "plan.korv.json" / "inside", "old");
  const auto result = replaceFileAtomically(dir / "plan.korv.json", "new");
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(readFile(dir / "plan.korv.json" / "inside"), "old");
  std::size_t entries = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir.path())) ++entries;
  EXPECT_EQ(entries, 1u);
}

TEST(FileService, ExistsIsScopedToo) {
  TempDir dir;
  FileService files;
  std::string error;
  EXPECT_FALSE(files.exists((dir / "new.json").string(), error));
  EXPECT_FALSE(error.empty());
  files.allowWrite(dir / "new.json");
  EXPECT_FALSE(files.exists((dir / "new.json").string(), error));
  EXPECT_TRUE(error.empty());
  writeFile(dir / "new.json", "{}");
  EXPECT_TRUE(files.exists((dir / "new.json").string(), error));
}

}  // namespace
}  // namespace korvel::host
