#include "base/json_describe.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <system_error>

#include "base/text.h"

namespace tabrivo {
namespace {

struct Range {
  char32_t lo, hi;
};

// Characters shown as \u{..} because they do not print on their own: controls, format
// characters, line/paragraph separators, combining marks, variation selectors, tags,
// private use, surrogates and noncharacters.
constexpr Range kNonPrinting[] = {
    {0x0000, 0x001F}, {0x007F, 0x009F}, {0x00AD, 0x00AD}, {0x0300, 0x036F},   {0x0483, 0x0489},
    {0x0591, 0x05BD}, {0x05BF, 0x05BF}, {0x05C1, 0x05C2}, {0x05C4, 0x05C5},   {0x05C7, 0x05C7},
    {0x0600, 0x0605}, {0x0610, 0x061A}, {0x061C, 0x061C}, {0x064B, 0x065F},   {0x0670, 0x0670},
    {0x06D6, 0x06DD}, {0x06DF, 0x06E4}, {0x06E7, 0x06E8}, {0x06EA, 0x06ED},   {0x070F, 0x070F},
    {0x180B, 0x180F}, {0x1AB0, 0x1AFF}, {0x1DC0, 0x1DFF}, {0x200B, 0x200F},   {0x2028, 0x202E},
    {0x2060, 0x206F}, {0x20D0, 0x20FF}, {0xD800, 0xF8FF}, {0xFDD0, 0xFDEF},   {0xFE00, 0xFE0F},
    {0xFE20, 0xFE2F}, {0xFEFF, 0xFEFF}, {0xFFF9, 0xFFFB}, {0xE0000, 0xE0FFF}, {0xF0000, 0x10FFFF},
};

bool prints(char32_t cp) {
  if ((cp & 0xFFFE) == 0xFFFE) return false;  // U+xFFFE / U+xFFFF of every plane
  for (const Range& r : kNonPrinting) {
    if (cp < r.lo) return true;
    if (cp <= r.hi) return false;
  }
  return true;
}

void append_hex_escape(std::string& out, char32_t cp) {
  char buf[16];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, static_cast<std::uint32_t>(cp), 16);
  out += "\\u{";
  out.append(buf, end);
  out += '}';
}

void append_quoted(std::string& out, std::string_view s) {
  out += '"';
  for (std::size_t i = 0; i < s.size();) {
    char32_t cp;
    std::size_t len = utf8_sequence(s, i, cp);
    if (len == 0) {  // not UTF-8: shown as the replacement character, byte by byte
      append_hex_escape(out, 0xFFFD);
      ++i;
      continue;
    }
    switch (cp) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case 0:
        out += "\\0";
        break;
      default:
        if (prints(cp)) {
          out.append(s.substr(i, len));
        } else {
          append_hex_escape(out, cp);
        }
    }
    i += len;
  }
  out += '"';
}

template <class Int>
std::string decimal(Int v) {
  char buf[24];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, end);
}

}  // namespace

std::string format_float_shortest(double v) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v < 0 ? "-inf" : "inf";
  char buf[40];
  // Shortest round-trip digits in scientific form: "d[.ddd]e[+-]xx".
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, std::abs(v), std::chars_format::scientific);
  std::string_view sci(buf, static_cast<std::size_t>(end - buf));
  const std::size_t e_pos = sci.find('e');
  std::string digits;
  for (char c : sci.substr(0, e_pos)) {
    if (c != '.') digits += c;
  }
  int exp = 0;
  std::string_view exp_text = sci.substr(e_pos + 1);
  if (!exp_text.empty() && exp_text[0] == '+') exp_text.remove_prefix(1);
  std::from_chars(exp_text.data(), exp_text.data() + exp_text.size(), exp);

  std::string out = std::signbit(v) ? "-" : "";
  const int n = static_cast<int>(digits.size());
  const int point = exp + 1;  // digits before the decimal point
  const bool plain = v == 0 || (exp >= -5 && exp < 16);
  if (!plain) {
    out += digits[0];
    if (n > 1) {
      out += '.';
      out.append(digits, 1);
    }
    out += 'e';
    out += decimal(exp);
  } else if (point <= 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-point), '0');
    out += digits;
  } else if (point >= n) {
    out += digits;
    out.append(static_cast<std::size_t>(point - n), '0');
    out += ".0";
  } else {
    out.append(digits, 0, static_cast<std::size_t>(point));
    out += '.';
    out.append(digits, static_cast<std::size_t>(point));
  }
  return out;
}

std::string describe_json_value(const nlohmann::json& value) {
  using T = nlohmann::json::value_t;
  switch (value.type()) {
    case T::null:
    case T::discarded:
      return "null";
    case T::boolean:
      return value.get_ref<const bool&>() ? "boolean `true`" : "boolean `false`";
    case T::number_integer:
      return "integer `" + decimal(value.get_ref<const std::int64_t&>()) + "`";
    case T::number_unsigned:
      return "integer `" + decimal(value.get_ref<const std::uint64_t&>()) + "`";
    case T::number_float:
      return "floating point `" + format_float_shortest(value.get_ref<const double&>()) + "`";
    case T::string: {
      std::string out = "string ";
      append_quoted(out, value.get_ref<const std::string&>());
      return out;
    }
    case T::array:
      return "sequence";
    case T::object:
      return "map";
    case T::binary:
      return "byte array";
  }
  return "null";
}

Error invalid_type(const nlohmann::json& value, std::string_view expected) {
  std::string text = "invalid type: ";
  text += describe_json_value(value);
  text += ", expected ";
  text += expected;
  return Error{std::move(text)};
}

Result<std::int32_t> read_i32(const nlohmann::json& value) {
  constexpr std::int64_t lo = std::numeric_limits<std::int32_t>::min();
  constexpr std::int64_t hi = std::numeric_limits<std::int32_t>::max();
  if (value.is_number_unsigned()) {
    const std::uint64_t u = value.get_ref<const std::uint64_t&>();
    if (u <= static_cast<std::uint64_t>(hi)) return static_cast<std::int32_t>(u);
  } else if (value.is_number_integer()) {
    const std::int64_t i = value.get_ref<const std::int64_t&>();
    if (i >= lo && i <= hi) return static_cast<std::int32_t>(i);
  } else {
    return invalid_type(value, "i32");
  }
  return Error{"invalid value: " + describe_json_value(value) + ", expected i32"};
}

std::optional<std::int64_t> json_i64(const nlohmann::json& value) {
  if (value.is_number_unsigned()) {
    auto u = value.get<std::uint64_t>();
    if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
    return static_cast<std::int64_t>(u);
  }
  if (value.is_number_integer()) return value.get<std::int64_t>();
  return std::nullopt;
}

}  // namespace tabrivo
