#pragma once
// JSON values kept in text columns: written compact with sorted keys, read back
// leniently.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace tabrivo {

// No whitespace between tokens, object members in ascending byte order of their keys.
std::string compact_json(const nlohmann::json& value);

// One JSON text, optionally surrounded by spaces, tabs, line feeds and carriage
// returns; nullopt for anything else.
std::optional<nlohmann::json> parse_json_text(std::string_view text);

}  // namespace tabrivo
