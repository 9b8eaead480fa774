#include "app_config.hpp"

namespace korvel::host {
namespace {

constexpr AppConfig kConfig{
    .product_name = "Korvel",
    .version = "1.7.2",
    .identifier = "com.quenwald.korvel",
    .description = "Korvel — 2D Heat Transfer Analysis Desktop App",
    .author = "quenwald",
    .windows = {{{
        .label = "main",
        .page = "index.html",
        .title = "Korvel — 2D Heat Transfer Analysis",
        .inner_width = 1280,
        .inner_height = 800,
        .centred = true,
    }}},
    .build =
        {
            .dev_server_url = "http://localhost:5174",
            .frontend_dist = "../dist",
            .packaging_icons = {"icons/32x32.png", "icons/64x64.png", "icons/128x128.png",
                                "icons/128x128@2x.png", "icons/icon.png", "icons/icon.ico",
                                "icons/icon.icns"},
            .minimum_system_versions = {"10.13", "14.0"},
        },
};

}  // namespace

const AppConfig& appConfig() {
  return kConfig;
}

}  // namespace korvel::host
