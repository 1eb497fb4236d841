#pragma once
// The front-end files compiled into the executable, each kept as a Brotli stream.
#include <cstddef>
#include <span>
#include <string_view>

namespace tabrivo {

struct EmbeddedFile {
  std::string_view key;         // request path with its leading "/", e.g. "/index.html"
  const unsigned char* brotli;  // the compressed stream
  std::size_t brotli_size;
  std::size_t decoded_size;
};

struct EmbeddedAssetSet {
  std::span<const EmbeddedFile> files;
  std::span<const std::string_view> script_hashes;  // 'sha256-…' of each script, for a content policy
};

// Defined in the source that the build generates from ui/dist.
EmbeddedAssetSet embedded_asset_set();

}  // namespace tabrivo
