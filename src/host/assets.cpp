/*
 * Finds embedded front-end files by request path, decompresses a new copy for each successful
 * lookup, and can write the content policy into an HTML page. The lookup index is built once and
 * points at the set's file records, so those must stay in place while the provider is in use.
 */
#include "host/assets.h"

#include <brotli/decode.h>

#include <array>
#include <cctype>
#include <utility>

#include "base/text.h"

namespace tabrivo::host {

std::optional<std::string> with_page_policy(std::string_view html) {
  for (std::size_t at = html.find('<'); at != std::string_view::npos; at = html.find('<', at + 1)) {
    const std::string_view rest = html.substr(at);
    // `<head` is five characters, so the sixth decides: `>` or white space ends the tag name,
    // while `<header>` has `e` there and is passed over.
    if (!ascii_istarts_with(rest, "<head") || rest.size() < 6 ||
        (rest[5] != '>' && !std::isspace(static_cast<unsigned char>(rest[5]))))
      continue;
    const std::size_t end = html.find('>', at);
    if (end == std::string_view::npos) return std::nullopt;
    // The meta element goes directly after the opening tag because a policy given this way does
    // not cover content that precedes it.
    std::string page(html.substr(0, end + 1));
    page += R"(<meta http-equiv="Content-Security-Policy" content=")";
    page += kContentSecurityPolicy;  // holds no double quote
    page += R"(">)";
    page += html.substr(end + 1);
    return page;
  }
  return std::nullopt;
}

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
  // A dot before the last slash belongs to a directory: "/v1.2/readme" has no extension, while
  // "/app.min.js" gives ".js". The match is case-sensitive.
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
  // emplace keeps the first file if a key occurs twice.
  for (const EmbeddedFile& f : set_.files) index_.emplace(f.key, &f);
}

Result<std::optional<Asset>> AssetProvider::get(std::string_view path) const {
  const auto it = index_.find(path);
  if (it == index_.end()) return std::optional<Asset>{};
  const EmbeddedFile& f = *it->second;
  std::string out(f.decoded_size, '\0');
  // `size` goes in as the buffer's capacity and comes back as the bytes written. A longer stream
  // fails in the decoder; a shorter one is caught by the comparison.
  std::size_t size = out.size();
  const auto rc =
      BrotliDecoderDecompress(f.brotli_size, f.brotli, &size, reinterpret_cast<std::uint8_t*>(out.data()));
  if (rc != BROTLI_DECODER_RESULT_SUCCESS || size != f.decoded_size) {
    return make_error("the embedded file " + std::string(path) + " does not decode");
  }
  return std::optional<Asset>{Asset{std::move(out), mime_type_for(path)}};
}

}  // namespace tabrivo::host
