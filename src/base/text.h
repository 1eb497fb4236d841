#pragma once
// Byte-level text helpers: ASCII case folding and UTF-8 well-formedness.
#include <cstddef>
#include <string_view>

namespace tabrivo {

constexpr char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Equal, or starting with, ignoring the case of ASCII letters only.
bool ascii_iequals(std::string_view a, std::string_view b);
bool ascii_istarts_with(std::string_view s, std::string_view prefix);

// True for well-formed UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool is_utf8(std::string_view bytes);

// The well-formed UTF-8 sequence at s[i]: its length, with its code point in `cp`,
// or 0 when the bytes there are ill-formed (then `cp` is unspecified).
std::size_t utf8_sequence(std::string_view s, std::size_t i, char32_t& cp);

}  // namespace tabrivo
