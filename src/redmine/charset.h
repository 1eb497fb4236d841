#pragma once
// Turning a reply body into text the way browsers do: the charset comes from
// the Content-Type header (WHATWG labels), a byte-order mark overrides it, and
// malformed input becomes U+FFFD, so decoding never fails.
#include <string>
#include <string_view>

namespace tabrivo {

// The value of the "charset" parameter of a Content-Type header ("" when absent).
std::string charset_of_content_type(std::string_view ct);

// `body` decoded to UTF-8 by the charset that `content_type` declares (UTF-8 when
// none is declared or the label is unknown), after BOM sniffing.
std::string decode_body_text(std::string_view body, std::string_view content_type);

}  // namespace tabrivo
