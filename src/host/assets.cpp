#include "host/assets.h"

#include <brotli/decode.h>

#include <array>
#include <utility>

namespace tabrivo::host {

std::string_view mime_type_for(std::string_view path) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 18> kTypes{{
      {".html", "text/html; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
      {".mjs", "text/javascript; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},
      {".json", "application/json"},
      {".map", "application/json"},
      {".svg", "image/svg+xml"},
      {".png", "image/png"},
      {".jpg", "image/jpeg"},
      {".jpeg", "image/jpeg"},
      {".gif", "image/gif"},
      {".webp", "image/webp"},
      {".ico", "image/x-icon"},
      {".woff2", "font/woff2"},
      {".woff", "font/woff"},
      {".ttf", "font/ttf"},
      {".wasm", "application/wasm"},
      {".txt", "text/plain; charset=utf-8"},
  }};
  const auto slash = path.rfind('/');
  const auto dot = path.rfind('.');
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) {
    return "application/octet-stream";
  }
  const std::string_view ext = path.substr(dot);
  for (const auto& [suffix, type] : kTypes) {
    if (suffix == ext) return type;
  }
  return "application/octet-stream";
}

AssetProvider::AssetProvider(EmbeddedAssetSet set) : set_(set) {
  for (const EmbeddedFile& f : set_.files) index_.emplace(f.key, &f);
}

Result<std::optional<Asset>> AssetProvider::get(std::string_view path) const {
  const auto it = index_.find(path);
  if (it == index_.end()) return std::optional<Asset>{};
  const EmbeddedFile& f = *it->second;
  std::string out(f.decoded_size, '\0');
  std::size_t size = out.size();
  const auto rc =
      BrotliDecoderDecompress(f.brotli_size, f.brotli, &size, reinterpret_cast<std::uint8_t*>(out.data()));
  if (rc != BROTLI_DECODER_RESULT_SUCCESS || size != f.decoded_size) {
    return make_error("the embedded file " + std::string(path) + " does not decode");
  }
  return std::optional<Asset>{Asset{std::move(out), mime_type_for(path)}};
}

}  // namespace tabrivo::host
