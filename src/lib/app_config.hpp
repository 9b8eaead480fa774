// The application's identity, its one window and its build values, fixed
// when the program is built. Nothing here is read from a file or changed at
// run time.
#pragma once

#include <array>
#include <string_view>

namespace korvel::host {

struct WindowConfig {
  std::string_view label;
  std::string_view page;  // a key inside the embedded assets, without the leading "/"
  std::string_view title;
  int inner_width;
  int inner_height;
  bool centred;
};

struct BuildValues {
  std::string_view dev_server_url;
  std::string_view frontend_dist;
  std::array<std::string_view, 7> packaging_icons;
  std::array<std::string_view, 2> minimum_system_versions;
};

struct AppConfig {
  std::string_view product_name;
  std::string_view version;
  std::string_view identifier;
  std::string_view description;
  std::string_view author;
  std::array<WindowConfig, 1> windows;
  BuildValues build;
};

// The one configuration record of the program.
const AppConfig& appConfig();

// The custom URI scheme and host under which the embedded assets are served.
inline constexpr std::string_view kAssetScheme = "korvel";
inline constexpr std::string_view kAssetHost = "app";

}  // namespace korvel::host
