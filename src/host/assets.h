#pragma once
// The asset provider: the embedded front-end files by request path, decoded from
// their Brotli streams when asked for.
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "base/result.h"
#include "host/embedded.h"

namespace tabrivo::host {

// The policy every served page runs under: nothing but the application's own
// origin (Redmine is reached natively, never from the page), images also from
// data: addresses for previews, and inline styles for the <style> elements the
// interface's component libraries add at run time.
inline constexpr const char* kContentSecurityPolicy =
    "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self' data:; "
    "connect-src 'self'; object-src 'none'; base-uri 'self'; form-action 'none'; frame-ancestors 'none'";

// `html` with the policy above as its first element in <head>, for a page loaded as text rather
// than served (a meta element cannot say frame-ancestors, which only matters to a framed page).
// Nothing when it has no <head> to put it in.
std::optional<std::string> with_page_policy(std::string_view html);

struct Asset {
  std::string bytes;
  std::string_view mime_type;  // with "; charset=utf-8" for text
};

// The Content-Type for a request path, by its extension (application/octet-stream
// for one we do not know).
std::string_view mime_type_for(std::string_view path);

class AssetProvider {
 public:
  explicit AssetProvider(EmbeddedAssetSet set);

  // Looks `path` up exactly as given: leading "/" included, case-sensitive, no
  // decoding or normalising. Nothing when it is no key; an error when the stored
  // stream does not decode to the recorded size.
  Result<std::optional<Asset>> get(std::string_view path) const;

  bool contains(std::string_view path) const { return index_.contains(path); }
  const EmbeddedAssetSet& set() const { return set_; }

 private:
  EmbeddedAssetSet set_;
  std::unordered_map<std::string_view, const EmbeddedFile*> index_;
};

}  // namespace tabrivo::host
