#include "dialog_folders.hpp"

#include <system_error>

namespace korvel::host {

namespace fs = std::filesystem;

fs::path DialogFolders::startFolder() const {
  std::error_code ec;
  if (!last_.empty() && fs::is_directory(last_, ec)) return last_;
  return home_;
}

void DialogFolders::picked(const fs::path& file) {
  if (file.is_absolute() && file.has_parent_path()) last_ = file.parent_path();
}

DefaultPath splitDefaultPath(std::string_view default_path) {
  const auto slash = default_path.rfind('/');
  if (slash == std::string_view::npos) return {{}, std::string(default_path)};
  const std::string_view folder = slash == 0 ? std::string_view("/") : default_path.substr(0, slash);
  return {fs::path(std::string(folder)), std::string(default_path.substr(slash + 1))};
}

}  // namespace korvel::host
