// printf rounds exact ties to even, and JavaScript rounds them away from
// zero, so ties are detected exactly and rounded here instead.
#include "korvel/engine/common/number_text.hpp"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "expansion.hpp"

namespace korvel::engine {
namespace {

__extension__ typedef __int128 Int128;
__extension__ typedef unsigned __int128 UInt128;

bool isOddIntegral(double value) {
  return std::fmod(value, 2.0) != 0;
}

std::string fixedFromUnits(bool negative, UInt128 units) {
  // units of 1e-8
  constexpr UInt128 kScale = 100000000;
  UInt128 whole = units / kScale;
  const auto fraction = static_cast<unsigned>(units % kScale);
  std::string wholeText;
  do {
    wholeText.insert(wholeText.begin(), static_cast<char>('0' + static_cast<int>(whole % 10)));
    whole /= 10;
  } while (whole != 0);
  char fractionText[16];
  std::snprintf(fractionText, sizeof fractionText, "%08u", fraction);
  return (negative ? "-" : "") + wholeText + "." + fractionText;
}

}  // namespace

std::string shortestNumberText(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
  if (value == 0) return "0";
  char buffer[40];
  for (int precision = 0; precision <= 16; ++precision) {
    std::snprintf(buffer, sizeof buffer, "%.*e", precision, value);
    if (std::strtod(buffer, nullptr) == value) break;
  }
  // buffer: [-]d[.ddd]e±xx
  const char* start = buffer;
  std::string sign;
  if (*start == '-') {
    sign = "-";
    ++start;
  }
  const char* e = std::strchr(start, 'e');
  std::string digits;
  for (const char* c = start; c < e; ++c) {
    if (*c != '.') digits.push_back(*c);
  }
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  const int exponent = std::atoi(e + 1);
  const int k = static_cast<int>(digits.size());
  const int n = exponent + 1;  // value = 0.digits × 10^n
  if (k <= n && n <= 21) return sign + digits + std::string(static_cast<std::size_t>(n - k), '0');
  if (0 < n && n <= 21) {
    std::string text = sign;
    text.append(digits, 0, static_cast<std::size_t>(n))
        .append(".")
        .append(digits, static_cast<std::size_t>(n));
    return text;
  }
  if (-6 < n && n <= 0) {
    std::string text = sign;
    text.append("0.").append(static_cast<std::size_t>(-n), '0').append(digits);
    return text;
  }
  const int shown = n - 1;
  std::string mantissa = digits.substr(0, 1);
  if (k > 1) mantissa.append(".").append(digits, 1, std::string::npos);
  std::string text = sign;
  text.append(mantissa).append(shown < 0 ? "e-" : "e+").append(std::to_string(std::abs(shown)));
  return text;
}

std::string fixed8NumberText(double value) {
  if (!std::isfinite(value) || std::fabs(value) >= 1e21) return shortestNumberText(value);
  if (value == 0) return "0.00000000";
  // value is a tie exactly when 2 × value × 10^8 = value × 2^9 × 5^8 is an odd integer.
  double hi, lo;
  expansion::twoProduct(std::ldexp(value, 9), 390625.0, hi, lo);
  if (std::trunc(hi) == hi && std::trunc(lo) == lo && (isOddIntegral(hi) != isOddIntegral(lo))) {
    const Int128 twice = static_cast<Int128>(hi) + static_cast<Int128>(lo);
    const auto magnitude = static_cast<UInt128>(twice < 0 ? -twice : twice);
    return fixedFromUnits(value < 0, (magnitude + 1) / 2);
  }
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.8f", value);
  return buffer;
}

}  // namespace korvel::engine
