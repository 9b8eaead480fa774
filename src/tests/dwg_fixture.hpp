// A drawing folder with one picked DWG and a PATH folder for stand-in
// converters, for the conversion tests.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "dwg_conversion.hpp"
#include "test_files.hpp"

namespace korvel::host::testing {

class DwgConversion : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directory(dir / "bin");
    std::filesystem::create_directory(dir / "plans");
    dwg = dir / "plans" / "floor.dwg";
    writeFile(dwg, "AC1032 not really a drawing");
    picked.insert(dwg.string());
  }

  ConversionEnvironment environment() const {
    return {[this](std::string_view path) { return picked.contains(std::string(path)); },
            (dir / "bin").string(),
            kConverterTimeLimit,
            {}};
  }

  void converter(const std::string& body) { writeScript(dir / "bin" / "dwg2dxf", body); }
  ConversionResult convert(const std::filesystem::path& path) {
    return convertDwgToDxf(path.string(), environment());
  }
  bool converterRan() const { return std::filesystem::exists(dir / "ran"); }
  std::string marker() const { return "touch '" + (dir / "ran").string() + "'\n"; }

  TempDir dir;
  std::filesystem::path dwg;
  std::set<std::string> picked;
};

}  // namespace korvel::host::testing
