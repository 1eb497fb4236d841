// The asset provider: exact keys, decoded bytes and the Content-Type the page needs.
#include <gtest/gtest.h>

#include "host/assets.h"

namespace tabrivo::host {
namespace {

// brotli -q 11 of the two texts below.
constexpr unsigned char kIndexBr[] = {0xa1, 0x18, 0x01, 0xc0, 0x2f, 0xf9, 0x26, 0x47, 0x97, 0x87, 0x9c,
                                      0x22, 0x4c, 0x62, 0x00, 0xcc, 0x45, 0x47, 0x5e, 0x3c, 0x14};
constexpr std::string_view kIndex = R"(<!doctype html><div id="root"></div>)";
constexpr unsigned char kScriptBr[] = {0x21, 0x4c, 0x00, 0x04, 0x65, 0x78, 0x70, 0x6f, 0x72,
                                       0x74, 0x20, 0x63, 0x6f, 0x6e, 0x73, 0x74, 0x20, 0x78,
                                       0x20, 0x3d, 0x20, 0x31, 0x3b, 0x0a, 0x03};
constexpr std::string_view kScript = "export const x = 1;\n";

// A row holds the key, the compressed stream, its length and the length it must decode to. The
// last two rows reuse the valid script stream and spoil one of the lengths each.
const EmbeddedFile kFiles[] = {
    {"/index.html", kIndexBr, sizeof kIndexBr, kIndex.size()},
    {"/assets/index-AbC123.js", kScriptBr, sizeof kScriptBr, kScript.size()},
    {"/broken.css", kScriptBr, sizeof kScriptBr - 3, kScript.size()},  // a truncated stream
    {"/wrong-size.js", kScriptBr, sizeof kScriptBr, kScript.size() + 1},
};

// Gives each test its own provider over the same constant files.
AssetProvider provider() { return AssetProvider(EmbeddedAssetSet{kFiles, {}}); }

TEST(HostAssets, AKeyReturnsItsDecodedBytesAndType) {
  const auto p = provider();
  struct Case {
    std::string_view key, bytes, type;
  };
  for (const Case& c : {Case{"/index.html", kIndex, "text/html; charset=utf-8"},
                        Case{"/assets/index-AbC123.js", kScript, "text/javascript; charset=utf-8"}}) {
    // The answer has two layers: the outer result is an error when a file cannot be decoded, and
    // the inner optional is empty when no file has that key. Both are checked before the asset is
    // read.
    auto got = p.get(c.key);
    ASSERT_TRUE(got.ok()) << c.key << ": " << got.error();
    ASSERT_TRUE(got->has_value()) << c.key;
    EXPECT_EQ((*got)->bytes, c.bytes);
    EXPECT_EQ((*got)->mime_type, c.type);
  }
}

TEST(HostAssets, OnlyTheExactKeyMatches) {
  const auto p = provider();
  // The path is compared as given: a query, a doubled slash, dot segments and other letter case
  // are not normalised, and "/" does not become "/index.html". A miss is a good result without a
  // value, not an error.
  for (std::string_view path :
       {"index.html", "/Index.html", "/index.html/", "/index.html?x=1", "//index.html",
        "/assets/../index.html", "/assets/index-abc123.js", "", "/"}) {
    auto got = p.get(path);
    ASSERT_TRUE(got.ok()) << path;
    EXPECT_FALSE(got->has_value()) << path;
  }
}

TEST(HostAssets, AStreamThatDoesNotDecodeIsAnError) {
  const auto p = provider();
  // Both keys exist, so the failure must not look like a missing file. One stream ends 3 bytes
  // early; the other decodes to 20 bytes where its row declares 21.
  for (std::string_view key : {"/broken.css", "/wrong-size.js"}) {
    auto got = p.get(key);
    EXPECT_FALSE(got.ok()) << key;
  }
}

TEST(HostAssets, ContentTypeByExtension) {
  struct Case {
    std::string_view path, type;
  };
  // The dot in "/assets.d/LICENSE" belongs to the folder, so it gives no extension, and "JS" is
  // not "js" because case counts. Both fall back to the generic type.
  for (const Case& c :
       {Case{"/icon.png", "image/png"}, Case{"/assets/index-x.css", "text/css; charset=utf-8"},
        Case{"/a.svg", "image/svg+xml"}, Case{"/f.woff2", "font/woff2"},
        Case{"/assets.d/LICENSE", "application/octet-stream"}, Case{"/x.JS", "application/octet-stream"}}) {
    EXPECT_EQ(mime_type_for(c.path), c.type) << c.path;
  }
}

TEST(HostAssets, APageLoadedAsTextCarriesThePolicyFirstInItsHead) {
  const std::string meta = std::string(R"(<meta http-equiv="Content-Security-Policy" content=")") +
                           kContentSecurityPolicy + R"(">)";
  struct Case {
    std::string_view html;
    // Empty where the text has no complete head start tag, so the caller learns that the policy
    // could not be placed.
    std::optional<std::string> want;
  };
  // The tag goes right after the ">" of the head start tag, also when that is in capitals or has
  // attributes: <HEAD lang="es">x keeps its tag, then comes the policy, then x.
  for (const Case& c : {
           Case{"<!doctype html><html><head><title>T</title></head></html>",
                "<!doctype html><html><head>" + meta + "<title>T</title></head></html>"},
           Case{"<!DOCTYPE html>\n<HEAD lang=\"es\">x", "<!DOCTYPE html>\n<HEAD lang=\"es\">" + meta + "x"},
           // A <header> is no head, and the doctype stays first (a page without it draws in quirks mode).
           Case{"<!doctype html><header></header><head>", "<!doctype html><header></header><head>" + meta},
           Case{"<!doctype html><body>no head</body>", std::nullopt},
           Case{"<!doctype html><head", std::nullopt},
           Case{"", std::nullopt},
       }) {
    EXPECT_EQ(with_page_policy(c.html), c.want) << c.html;
  }
  // The policy stands unescaped between double quotes in the content attribute, so a quote inside
  // it would end the attribute early and cut the policy short.
  EXPECT_EQ(std::string_view(kContentSecurityPolicy).find('"'), std::string_view::npos);
}

}  // namespace
}  // namespace tabrivo::host
