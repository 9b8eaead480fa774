// DWG -> DXF through the outside converter dwg2dxf (LibreDWG), which writes
// its result beside its input. Only a file the user picked in an open dialog
// of this run is converted, and the converter works on a copy of it in a
// fresh private folder: nothing beside the drawing is written or removed.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "korvel/result.hpp"

namespace korvel::host {

// The DXF text on success.
using ConversionResult = Result<std::string>;

// Whether the user picked this (canonical) path in an open dialog of this run.
using PickedCheck = std::function<bool(std::string_view path)>;

struct ConversionEnvironment {
  PickedCheck picked;
  std::string search_path;  // the PATH value to look the converter up on
};

// The DXF path for a DWG path: the extension (after the file name's last dot,
// unless that dot starts the name) replaced by "dxf", or ".dxf" appended.
std::string dxfPathFor(std::string_view dwg_path);

// The fixed text answered when the converter is not installed.
std::string converterNotFoundText();

ConversionResult convertDwgToDxf(std::string_view dwg_path, const ConversionEnvironment& environment);

}  // namespace korvel::host
