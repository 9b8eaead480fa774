// Exponential notation as the page writes it (JavaScript's toExponential), so
// that messages made by the engine read the same as those made in TypeScript.
#pragma once

#include <string>

namespace korvel::engine {

// `fractionDigits` decimals, halves rounded up in magnitude, the exponent with
// its sign and no leading zeros: 3.42e-6, 1.00e+0, 2.50e+12.
std::string exponentialText(double value, int fractionDigits);

}  // namespace korvel::engine
