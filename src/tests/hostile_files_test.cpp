// The file service and the bridge under hostile input: files swapped for
// links while they are read or written (a racing thread, bounded in time),
// files that are not regular or are huge, long names, deep messages. Each
// case says what is given and what the program answers, and checks that
// nothing outside the picked paths was read or written.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <future>
#include <string>
#include <thread>

#include "bridge_router.hpp"
#include "file_service.hpp"
#include "safe_open.hpp"
#include "test_files.hpp"

namespace korvel::host {
namespace {

namespace fs = std::filesystem;
using testing::readFile;
using testing::TempDir;
using testing::writeFile;

constexpr auto kRaceTime = std::chrono::milliseconds(1500);

// Runs `swap` over and over on its own thread while `attempt` runs on this
// one, both until the time is up; answers how many attempts were made.
template <class Swap, class Attempt>
std::size_t race(Swap swap, Attempt attempt) {
  std::atomic<bool> stop{false};
  std::thread racer([&] {
    while (!stop.load(std::memory_order_relaxed)) swap();
  });
  std::size_t attempts = 0;
  const auto end = std::chrono::steady_clock::now() + kRaceTime;
  while (std::chrono::steady_clock::now() < end) {
    attempt();
    ++attempts;
  }
  stop = true;
  racer.join();
  return attempts;
}

std::size_t entriesIn(const fs::path& folder) {
  std::size_t count = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder)) ++count;
  return count;
}

TEST(HostileFiles, APickedFileSwappedForALinkNeverReadsTheLinkedFile) {
  // Given: a picked file that something writing in its folder keeps replacing
  // by a link to a file that was never picked. Answer: its own bytes or a
  // refusal, never the other file's.
  TempDir dir;
  fs::create_directory(dir / "picked");
  writeFile(dir / "picked" / "plan.korv.json", "picked");
  writeFile(dir / "secret.txt", "secret");
  FileService files;
  files.allowRead(dir / "picked" / "plan.korv.json");
  const fs::path target = dir / "picked" / "plan.korv.json";
  const fs::path link = dir / "picked" / "link.tmp", copy = dir / "picked" / "copy.tmp";
  std::size_t leaked = 0, refused = 0;
  const std::size_t attempts = race(
      [&] {
        ::symlink((dir / "secret.txt").c_str(), link.c_str());
        ::rename(link.c_str(), target.c_str());
        writeFile(copy, "picked");
        ::rename(copy.c_str(), target.c_str());
      },
      [&] {
        const FileResult result = files.readFile(target.string());
        if (result.ok && result.value != "picked") ++leaked;
        if (!result.ok) ++refused;
      });
  EXPECT_EQ(leaked, 0u) << "of " << attempts << " reads";
  RecordProperty("refused_while_a_link_stood_there", static_cast<int>(refused));
  EXPECT_GT(attempts, 100u);
  EXPECT_EQ(readFile(dir / "secret.txt"), "secret");
}

TEST(HostileFiles, ASaveWhoseFolderIsSwappedForALinkNeverWritesElsewhere) {
  // Given: a save target whose folder keeps being replaced by a link to
  // another folder holding a file of the same name. Answer: a save into the
  // picked folder or a refusal; the other folder is never written.
  TempDir dir;
  fs::create_directory(dir / "out");
  fs::create_directory(dir / "elsewhere");
  writeFile(dir / "elsewhere" / "saved.korv.json", "untouched");
  FileService files;
  files.allowWrite(dir / "out" / "saved.korv.json");
  const fs::path out = dir / "out", real = dir / "real";
  std::size_t saved = 0;
  const std::size_t attempts = race(
      [&] {
        ::rename(out.c_str(), real.c_str());
        ::symlink((dir / "elsewhere").c_str(), out.c_str());
        ::unlink(out.c_str());
        ::rename(real.c_str(), out.c_str());
      },
      [&] {
        if (files.writeFile((out / "saved.korv.json").string(), "new").ok) ++saved;
      });
  EXPECT_GT(attempts, 100u);
  EXPECT_EQ(readFile(dir / "elsewhere" / "saved.korv.json"), "untouched");
  EXPECT_EQ(entriesIn(dir / "elsewhere"), 1u) << "no temporary file left there either";
  if (fs::is_directory(real)) fs::rename(real, out);
  if (saved > 0) {
    EXPECT_EQ(readFile(out / "saved.korv.json"), "new");
  }
}

TEST(HostileFiles, WhatIsNotARegularFileOrIsHugeIsRefusedAtOnce) {
  TempDir dir;
  ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
  fs::create_directory(dir / "folder");
  {
    // A sparse file just above the limit: refused by its size, nothing read.
    const int fd = ::open((dir / "huge.korv.json").c_str(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(kMaxReadBytes) + 1), 0);
    ::close(fd);
  }
  struct Case {
    fs::path given;
    std::string answer;
  };
  const Case cases[] = {
      {"/dev/zero", "refused: /dev/zero is not a regular file"},
      {dir / "pipe", "refused: " + (dir / "pipe").string() + " is not a regular file"},
      {dir / "folder", "refused: " + (dir / "folder").string() + " is not a regular file"},
      {dir / "huge.korv.json",
       "refused: " + (dir / "huge.korv.json").string() + " is 256 MiB; files above 256 MiB"},
  };
  for (const Case& c : cases) {
    FileService files;
    files.allowRead(c.given);
    // A pipe without a writer must not hold the caller: bounded by a timeout.
    auto pending = std::async(std::launch::async, [&] { return files.readFile(c.given.string()); });
    ASSERT_EQ(pending.wait_for(std::chrono::seconds(10)), std::future_status::ready) << c.given;
    const FileResult result = pending.get();
    EXPECT_FALSE(result.ok) << c.given;
    EXPECT_TRUE(result.error.starts_with(c.answer)) << result.error;
    EXPECT_TRUE(result.value.empty());
  }
}

TEST(HostileFiles, ASaveTargetSwappedForALinkIsRefusedAndTheLinkedFileKept) {
  TempDir dir;
  writeFile(dir / "plan.korv.json", "old");
  writeFile(dir / "victim.txt", "never picked");
  FileService files;
  files.allowWrite(dir / "plan.korv.json");
  fs::remove(dir / "plan.korv.json");
  fs::create_symlink(dir / "victim.txt", dir / "plan.korv.json");
  const FileResult result = files.writeFile((dir / "plan.korv.json").string(), "new");
  EXPECT_FALSE(result.ok);
  EXPECT_TRUE(result.error.starts_with("forbidden path: ")) << result.error;
  EXPECT_EQ(readFile(dir / "victim.txt"), "never picked");
  // Swapped in between the check and the write, the link is refused there.
  const FileResult late = replaceFileAtomically(dir / "plan.korv.json", "new");
  EXPECT_FALSE(late.ok);
  EXPECT_NE(late.error.find("no longer a regular file"), std::string::npos) << late.error;
  EXPECT_EQ(readFile(dir / "victim.txt"), "never picked");
  EXPECT_TRUE(fs::is_symlink(dir / "plan.korv.json"));
}

TEST(HostileFiles, AnyNameTheFolderAllowsCanBeSavedAndTheModeIsKept) {
  TempDir dir;
  const long longest = ::pathconf(dir.path().c_str(), _PC_NAME_MAX);
  ASSERT_GT(longest, 20);
  const fs::path target = dir / (std::string(static_cast<std::size_t>(longest) - 5, 'n') + ".korv");
  writeFile(target, "old");
  ::chmod(target.c_str(), 0604);
  FileService files;
  files.allowWrite(target);
  const FileResult result = files.writeFile(target.string(), "new");
  ASSERT_TRUE(result.ok) << result.error;
  EXPECT_EQ(readFile(target), "new");
  struct stat info {};
  ASSERT_EQ(::stat(target.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0604u);
  EXPECT_EQ(info.st_uid, ::getuid());
  EXPECT_EQ(entriesIn(dir.path()), 1u);
}

TEST(HostileFiles, ASaveKeepsTheFilesOwnerWhereTheSystemAllowsIt) {
  // Only a privileged process may give a file to another user; elsewhere
  // the save keeps what it can (the group of a member) and is ours.
  if (::geteuid() != 0) GTEST_SKIP() << "keeping another user's ownership needs a privileged test run";
  TempDir dir;
  const fs::path target = dir / "shared.korv.json";
  writeFile(target, "old");
  ASSERT_EQ(::chown(target.c_str(), 4242, 4343), 0);
  ::chmod(target.c_str(), 0640);
  FileService files;
  files.allowWrite(target);
  ASSERT_TRUE(files.writeFile(target.string(), "new").ok);
  struct stat info {};
  ASSERT_EQ(::stat(target.c_str(), &info), 0);
  EXPECT_EQ(info.st_uid, 4242u);
  EXPECT_EQ(info.st_gid, 4343u);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  EXPECT_EQ(readFile(target), "new");
}

// A bridge whose command backend fails the way memory runs out.
class ThrowingBridge : public ::testing::Test {
 protected:
  struct NoDialogs final : DialogService {
    void open(const OpenDialogRequest&, PathCallback done) override { done(std::nullopt); }
    void save(const SaveDialogRequest&, PathCallback done) override { done(std::nullopt); }
    void message(const std::string&, const std::string&) override {}
    void confirm(const std::string&, const std::string&, bool, AnswerCallback done) override { done(false); }
  };

  ThrowingBridge()
      : dispatcher(CommandBackends{[]() -> GpuProbe { throw std::bad_alloc(); },
                                   {},
                                   [](std::string_view) -> ConversionStep {
                                     return [](const std::stop_token&) -> ConversionResult {
                                       throw std::runtime_error("boom");
                                     };
                                   }}),
        router("run-key", grants, files, dialogs, dispatcher, ShellQueries{}) {}

  std::vector<std::string> send(const std::string& text) {
    std::vector<std::string> replies;
    router.handle(text, {true, "korvel://app/index.html", "main"},
                  [&](std::string r) { replies.push_back(r); });
    return replies;
  }

  GrantTable grants;
  FileService files;
  NoDialogs dialogs;
  CommandDispatcher dispatcher;
  BridgeRouter router;
};

TEST_F(ThrowingBridge, AFailingCallIsAnsweredOnceAndNeverEscapes) {
  const auto memory = send(R"({"key":"run-key","cmd":"check_gpu","args":{}})");
  ASSERT_EQ(memory.size(), 1u);
  EXPECT_EQ(memory[0], R"({"error":"message failed: not enough memory to handle it","ok":false})");
  const auto other = send(R"({"key":"run-key","cmd":"convert_dwg_to_dxf","args":{"dwgPath":"/x.dwg"}})");
  ASSERT_EQ(other.size(), 1u);
  EXPECT_EQ(other[0], R"({"error":"message failed: boom","ok":false})");
}

TEST_F(ThrowingBridge, DeeplyNestedMessagesAreRefusedUnparsed) {
  struct Case {
    std::string given;
    std::string answer;
  };
  const std::string deep = std::string(70000, '[') + std::string(70000, ']');
  const Case cases[] = {
      {R"({"key":"run-key","cmd":"x","args":{"a":)" + deep + "}}",
       R"({"error":"message refused: nested deeper than 64 levels","ok":false})"},
      {std::string(70000, '{'), R"({"error":"message refused: nested deeper than 64 levels","ok":false})"},
      // Brackets inside a text do not count.
      {R"({"key":"run-key","cmd":"nothing","args":{"t":")" + std::string(1000, '[') + R"("}})",
       R"({"error":"Command nothing not found","ok":false})"},
  };
  for (const Case& c : cases) {
    const auto replies = send(c.given);
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0], c.answer);
  }
  EXPECT_FALSE(nestedDeeperThan("[[[[]]]]", 4));
  EXPECT_TRUE(nestedDeeperThan("[[[[[]]]]]", 4));
  EXPECT_FALSE(nestedDeeperThan(R"(["\"[[[[[[" ])", 1));
}

}  // namespace
}  // namespace korvel::host
