/*
 * Turns response bodies into UTF-8 text and compares the bytes, using the Content-Type value to
 * choose the encoding. A byte order mark decides first, then a known charset label, and otherwise
 * the body is read as UTF-8. Malformed input does not fail: it yields U+FFFD in place of the bad
 * bytes. The second test covers the label lookup on its own.
 */
#include <gtest/gtest.h>

#include <string>

#include "redmine/charset.h"

namespace tabrivo {
namespace {

struct DecodeCase {
  const char* what;
  // Held as std::string and not as a C string, because UTF-16 bodies contain zero bytes.
  std::string body;
  std::string content_type;
  std::string text;
};

TEST(Charset, DecodesByLabelAndByteOrderMark) {
  // Rows with embedded zeros pass an explicit length, since construction from a plain literal
  // would stop at the first zero. The surrogate row holds D83D DE00 in little-endian order, which
  // combine to U+1F600. In the row after it, D83D is followed by a letter and the last byte has no
  // partner, so each of the two gives one U+FFFD.
  const DecodeCase cases[] = {
      {"no header: UTF-8", "caf\xC3\xA9", "", "caf\xC3\xA9"},
      {"no charset parameter: UTF-8", "caf\xC3\xA9", "application/json", "caf\xC3\xA9"},
      {"Latin-1 label", "Jos\xE9", "application/json; charset=ISO-8859-1", "Jos\xC3\xA9"},
      {"label case and blanks", "Jos\xE9", "text/plain;charset= Latin1 ", "Jos\xC3\xA9"},
      {"quoted label", "Jos\xE9", "text/plain; format=x; charset=\"iso-8859-1\"", "Jos\xC3\xA9"},
      {"Latin-1 means windows-1252", "\x80\x81", "text/plain; charset=iso-8859-1", "\xE2\x82\xAC\xC2\x81"},
      {"unknown label: UTF-8", "caf\xC3\xA9", "text/plain; charset=klingon", "caf\xC3\xA9"},
      {"UTF-8 BOM wins over the label, and goes", "\xEF\xBB\xBF{}", "text/plain; charset=iso-8859-1", "{}"},
      {"UTF-16LE BOM", std::string("\xFF\xFE{\0\xE9\0}\0", 8), "application/json", "{\xC3\xA9}"},
      {"UTF-16BE BOM", std::string("\xFE\xFF\0{\0\xE9\0}", 8), "application/json; charset=utf-8",
       "{\xC3\xA9}"},
      {"utf-16 label is little-endian", std::string("a\0b\0", 4), "text/plain; charset=utf-16", "ab"},
      {"UTF-16 surrogate pair", std::string("\xFF\xFE\x3D\xD8\x00\xDE", 6), "", "\xF0\x9F\x98\x80"},
      {"UTF-16 lone surrogate and odd byte",
       std::string("\xFF\xFE\x3D\xD8"
                   "a\0"
                   "b",
                   7),
       "",
       "\xEF\xBF\xBD"
       "a"
       "\xEF\xBF\xBD"},
      {"malformed UTF-8: one U+FFFD per bad subpart", "a\xC3(b\xE2\x82", "", "a\xEF\xBF\xBD(b\xEF\xBF\xBD"},
      {"overlong and surrogate forms", "\xC0\xAF\xED\xA0\x80", "",
       "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"Shift_JIS through iconv", "\x93\xfa\x96\x7b", "text/plain; charset=shift_jis",
       "\xE6\x97\xA5\xE6\x9C\xAC"},
      {"KOI8-R through iconv", "\xF0\xD2\xC9", "text/plain; charset=koi8-r", "\xD0\x9F\xD1\x80\xD0\xB8"},
      {"replacement encoding", "abc", "text/plain; charset=iso-2022-kr", "\xEF\xBF\xBD"},
      {"empty body", "", "text/plain; charset=utf-16", ""},
  };
  for (const DecodeCase& c : cases) {
    EXPECT_EQ(decode_body_text(c.body, c.content_type), c.text) << c.what;
  }
}

TEST(Charset, FindsTheCharsetParameter) {
  EXPECT_EQ(charset_of_content_type("application/json; charset=utf-8"), "utf-8");
  // The parameter name matches in any case, and a semicolon inside quotes belongs to the value
  // instead of ending it.
  EXPECT_EQ(charset_of_content_type("application/json;CHARSET=\"a;b\"; x=1"), "a;b");
  EXPECT_EQ(charset_of_content_type("application/json; x; charset=koi8-r"), "koi8-r");
  // What stands before the first semicolon is the media type, so a charset there is not taken as a
  // parameter.
  EXPECT_EQ(charset_of_content_type("charset=utf-8"), "");
  EXPECT_EQ(charset_of_content_type(""), "");
}

}  // namespace
}  // namespace tabrivo
