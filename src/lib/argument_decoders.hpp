// Decoders of a command's arguments, each straight from the argument's JSON
// text: a number or a string is parsed only once it is known to be short,
// and a list of numbers is read into its list directly, after its length has
// been checked against what the command can take. The texts of the refusals
// are those of the shell's invalid-arguments answer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "json_scan.hpp"

namespace korvel::host {

struct DecodeError {
  std::string message;
};

template <class T>
using Decoded = std::variant<T, DecodeError>;

// The longest JSON text a single number may take (far more than any needs).
inline constexpr std::size_t kMaxNumberArgumentBytes = 1024;

Decoded<double> decodeF64(const JsonSlice& value);
Decoded<std::uint64_t> decodeU64(const JsonSlice& value);
// A string whose JSON text is at most `max_bytes` long.
Decoded<std::string> decodeString(const JsonSlice& value, std::size_t max_bytes);
// Lists of at most `max_elements` numbers.
Decoded<std::vector<double>> decodeF64List(const JsonSlice& value, std::size_t max_elements);
Decoded<std::vector<std::uint32_t>> decodeU32List(const JsonSlice& value, std::size_t max_elements);

// The refusal of an argument whose JSON text is longer than its operation can use.
std::string argumentTooLargeText(std::size_t bytes, std::size_t max_bytes);

}  // namespace korvel::host
