#include "database/json_text.h"

namespace tabrivo {

std::string compact_json(const nlohmann::json& value) {
  // Values that reach here came from parsed JSON, so their strings are UTF-8;
  // replacing keeps a stray byte from ever throwing.
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::optional<nlohmann::json> parse_json_text(std::string_view text) {
  nlohmann::json v = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (v.is_discarded()) return std::nullopt;
  return v;
}

}  // namespace tabrivo
