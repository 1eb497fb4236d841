#pragma once
// How a JSON value is named in a reading failure, and the checks that the record
// readers and the command argument decoder share.
//
// Texts: "null", "boolean `true`", "integer `-5`", "floating point `7.0`",
// "string \"a\\tb\"", "sequence", "map".
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"

namespace tabrivo {

// The description {unexpected} of a value met where another kind was due.
std::string describe_json_value(const nlohmann::json& value);

// The shortest decimal that reads back as `v`: plain with at least one digit after
// the point for 0 and 1e-5 <= |v| < 1e16, exponent form otherwise ("1e16", "1.5e-7").
std::string format_float_shortest(double v);

// "invalid type: {unexpected}, expected {expected}".
Error invalid_type(const nlohmann::json& value, std::string_view expected);

// A number held as an integer from -2147483648 to 2147483647. Failures:
// "invalid value: integer `{value}`, expected i32" (integer out of range),
// "invalid type: {unexpected}, expected i32" (anything else, floats included).
Result<std::int32_t> read_i32(const nlohmann::json& value);

// A JSON number written without fraction or exponent that fits 64 signed bits.
std::optional<std::int64_t> json_i64(const nlohmann::json& value);

}  // namespace tabrivo
