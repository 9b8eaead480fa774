// Number-to-text conversions that must match the page's JavaScript exactly.
#pragma once

#include <string>

namespace korvel::engine {

// JavaScript's Number.prototype.toString: the shortest decimal that reads
// back as the same double (5 -> "5", 2.5 -> "2.5", 1e21 -> "1e+21").
std::string shortestNumberText(double value);

// JavaScript's toFixed(8): exactly 8 decimals, halves rounded away from zero
// on the exact binary value; a negative value that rounds to zero keeps its
// minus sign, negative zero prints without one.
std::string fixed8NumberText(double value);

}  // namespace korvel::engine
