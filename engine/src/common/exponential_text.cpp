#include "korvel/engine/common/exponential_text.hpp"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace korvel::engine {

std::string exponentialText(double value, int fractionDigits) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value < 0 ? "-Infinity" : "Infinity";
  const auto kept = static_cast<std::size_t>(fractionDigits) + 1;
  std::string digits(kept, '0');
  int exponent = 0;
  if (value != 0) {
    // Far more digits than kept, so that the exact binary value past the
    // rounding position is seen and a true half rounds up (printf would
    // round it to even).
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, "%.*e", fractionDigits + 120, std::fabs(value));
    std::string all;
    const char* p = buffer;
    for (; *p && *p != 'e'; ++p) {
      if (*p != '.') all.push_back(*p);
    }
    exponent = std::atoi(p + 1);
    digits = all.substr(0, kept);
    if (all[kept] >= '5') {
      std::size_t i = kept;
      while (i > 0 && digits[i - 1] == '9') digits[--i] = '0';
      if (i > 0) {
        ++digits[i - 1];
      } else {
        digits.insert(digits.begin(), '1');
        digits.pop_back();
        ++exponent;
      }
    }
  }
  std::string out;
  if (value < 0) out.push_back('-');
  out.push_back(digits[0]);
  if (fractionDigits > 0) out.append(".").append(digits, 1);
  out.append(exponent >= 0 ? "e+" : "e-").append(std::to_string(std::abs(exponent)));
  return out;
}

}  // namespace korvel::engine
