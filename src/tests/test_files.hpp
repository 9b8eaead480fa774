// Scratch folders and files for the host's tests.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace korvel::host::testing {

// A fresh folder under the system's temporary folder, removed with the object.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(std::string_view name) const { return path_ / std::string(name); }

 private:
  std::filesystem::path path_;
};

void writeFile(const std::filesystem::path& path, std::string_view bytes);
std::string readFile(const std::filesystem::path& path);
// A shell script made executable (the tests' stand-in programs).
void writeScript(const std::filesystem::path& path, std::string_view body);

}  // namespace korvel::host::testing
