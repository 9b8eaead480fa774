// DWG -> DXF through the outside converter dwg2dxf (LibreDWG), which writes
// its result beside its input. Only a file the user picked in an open dialog
// of this run is converted, and the converter works on a copy of it in a
// fresh private folder: nothing beside the drawing is written or removed.
// The converter has a time limit, after which it is ended with everything it
// started, and only the tail of its error output is kept.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <stop_token>
#include <string>
#include <string_view>

#include "korvel/result.hpp"
#include "safe_open.hpp"

namespace korvel::host {

// The DXF text on success.
using ConversionResult = Result<std::string>;

// Whether the user picked this (canonical) path in an open dialog of this run.
using PickedCheck = std::function<bool(std::string_view path)>;

// Longer than any drawing of a building detail takes to convert.
inline constexpr std::chrono::seconds kConverterTimeLimit{120};
// How much of the converter's error output a failure quotes: its last bytes.
inline constexpr std::size_t kConverterErrorTailBytes = 16 * 1024;

// Opens the picked file, checked to be the very file that was picked.
using PickedOpen = std::function<OpenedFile(std::string_view path)>;

struct ConversionEnvironment {
  PickedCheck picked;
  std::string search_path;  // the PATH value to look the converter up on
  std::chrono::seconds time_limit = kConverterTimeLimit;
  PickedOpen open_picked;  // none: the file is opened by its canonical path
};

// The conversion of a drawing that has been checked and opened. It may run on
// any thread; a stop request ends the converter at once.
using ConversionStep = std::function<ConversionResult(const std::stop_token& stop)>;

// The DXF path for a DWG path: the extension (after the file name's last dot,
// unless that dot starts the name) replaced by "dxf", or ".dxf" appended.
std::string dxfPathFor(std::string_view dwg_path);

// The fixed text answered when the converter is not installed.
std::string converterNotFoundText();

// Checks that `dwg_path` is an absolute path to an existing regular file the
// user picked, and opens it. It asks about the picks, so it runs where they
// are kept (the window's thread). When a check fails, the step answers its text.
ConversionStep prepareDwgConversion(std::string_view dwg_path, const ConversionEnvironment& environment);

// Both at once, for a caller on one thread.
ConversionResult convertDwgToDxf(std::string_view dwg_path, const ConversionEnvironment& environment,
                                 const std::stop_token& stop = {});

}  // namespace korvel::host
