/*
 * Turns the raw bytes of a response body into UTF-8. decode_body_text picks the encoding: a byte
 * order mark wins, then the charset parameter of the content type, then UTF-8. A label goes
 * through kLabels to an encoding name, and decode_as sends that name to a decoder written here or,
 * through kIconvNames, to iconv. No decoder reports an error: bytes that cannot be decoded show up
 * as U+FFFD in the result. The functions share no mutable state.
 */
#include "redmine/charset.h"

#include <iconv.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <utility>

#include "base/text.h"

namespace tabrivo {

namespace {

// One row of the lookup from a charset label to its encoding. Both views point at string literals,
// so they stay valid for the whole run. The `encoding` spelling matters: decode_as compares it
// exactly, case included.
struct Label {
  std::string_view label;
  std::string_view encoding;  // the WHATWG name
};

// Every label of the WHATWG Encoding Standard with the encoding it names.
constexpr Label kLabels[] = {
    {"unicode-1-1-utf-8", "UTF-8"},
    {"unicode11utf8", "UTF-8"},
    {"unicode20utf8", "UTF-8"},
    {"utf-8", "UTF-8"},
    {"utf8", "UTF-8"},
    {"x-unicode20utf8", "UTF-8"},
    {"866", "IBM866"},
    {"cp866", "IBM866"},
    {"csibm866", "IBM866"},
    {"ibm866", "IBM866"},
    {"csisolatin2", "ISO-8859-2"},
    {"iso-8859-2", "ISO-8859-2"},
    {"iso-ir-101", "ISO-8859-2"},
    {"iso8859-2", "ISO-8859-2"},
    {"iso88592", "ISO-8859-2"},
    {"iso_8859-2", "ISO-8859-2"},
    {"iso_8859-2:1987", "ISO-8859-2"},
    {"l2", "ISO-8859-2"},
    {"latin2", "ISO-8859-2"},
    {"csisolatin3", "ISO-8859-3"},
    {"iso-8859-3", "ISO-8859-3"},
    {"iso-ir-109", "ISO-8859-3"},
    {"iso8859-3", "ISO-8859-3"},
    {"iso88593", "ISO-8859-3"},
    {"iso_8859-3", "ISO-8859-3"},
    {"iso_8859-3:1988", "ISO-8859-3"},
    {"l3", "ISO-8859-3"},
    {"latin3", "ISO-8859-3"},
    {"csisolatin4", "ISO-8859-4"},
    {"iso-8859-4", "ISO-8859-4"},
    {"iso-ir-110", "ISO-8859-4"},
    {"iso8859-4", "ISO-8859-4"},
    {"iso88594", "ISO-8859-4"},
    {"iso_8859-4", "ISO-8859-4"},
    {"iso_8859-4:1988", "ISO-8859-4"},
    {"l4", "ISO-8859-4"},
    {"latin4", "ISO-8859-4"},
    {"csisolatincyrillic", "ISO-8859-5"},
    {"cyrillic", "ISO-8859-5"},
    {"iso-8859-5", "ISO-8859-5"},
    {"iso-ir-144", "ISO-8859-5"},
    {"iso8859-5", "ISO-8859-5"},
    {"iso88595", "ISO-8859-5"},
    {"iso_8859-5", "ISO-8859-5"},
    {"iso_8859-5:1988", "ISO-8859-5"},
    {"arabic", "ISO-8859-6"},
    {"asmo-708", "ISO-8859-6"},
    {"csiso88596e", "ISO-8859-6"},
    {"csiso88596i", "ISO-8859-6"},
    {"csisolatinarabic", "ISO-8859-6"},
    {"ecma-114", "ISO-8859-6"},
    {"iso-8859-6", "ISO-8859-6"},
    {"iso-8859-6-e", "ISO-8859-6"},
    {"iso-8859-6-i", "ISO-8859-6"},
    {"iso-ir-127", "ISO-8859-6"},
    {"iso8859-6", "ISO-8859-6"},
    {"iso88596", "ISO-8859-6"},
    {"iso_8859-6", "ISO-8859-6"},
    {"iso_8859-6:1987", "ISO-8859-6"},
    {"csisolatingreek", "ISO-8859-7"},
    {"ecma-118", "ISO-8859-7"},
    {"elot_928", "ISO-8859-7"},
    {"greek", "ISO-8859-7"},
    {"greek8", "ISO-8859-7"},
    {"iso-8859-7", "ISO-8859-7"},
    {"iso-ir-126", "ISO-8859-7"},
    {"iso8859-7", "ISO-8859-7"},
    {"iso88597", "ISO-8859-7"},
    {"iso_8859-7", "ISO-8859-7"},
    {"iso_8859-7:1987", "ISO-8859-7"},
    {"sun_eu_greek", "ISO-8859-7"},
    {"csiso88598e", "ISO-8859-8"},
    {"csisolatinhebrew", "ISO-8859-8"},
    {"hebrew", "ISO-8859-8"},
    {"iso-8859-8", "ISO-8859-8"},
    {"iso-8859-8-e", "ISO-8859-8"},
    {"iso-ir-138", "ISO-8859-8"},
    {"iso8859-8", "ISO-8859-8"},
    {"iso88598", "ISO-8859-8"},
    {"iso_8859-8", "ISO-8859-8"},
    {"iso_8859-8:1988", "ISO-8859-8"},
    {"visual", "ISO-8859-8"},
    {"csiso88598i", "ISO-8859-8-I"},
    {"iso-8859-8-i", "ISO-8859-8-I"},
    {"logical", "ISO-8859-8-I"},
    {"csisolatin6", "ISO-8859-10"},
    {"iso-8859-10", "ISO-8859-10"},
    {"iso-ir-157", "ISO-8859-10"},
    {"iso8859-10", "ISO-8859-10"},
    {"iso885910", "ISO-8859-10"},
    {"l6", "ISO-8859-10"},
    {"latin6", "ISO-8859-10"},
    {"iso-8859-13", "ISO-8859-13"},
    {"iso8859-13", "ISO-8859-13"},
    {"iso885913", "ISO-8859-13"},
    {"iso-8859-14", "ISO-8859-14"},
    {"iso8859-14", "ISO-8859-14"},
    {"iso885914", "ISO-8859-14"},
    {"csisolatin9", "ISO-8859-15"},
    {"iso-8859-15", "ISO-8859-15"},
    {"iso8859-15", "ISO-8859-15"},
    {"iso885915", "ISO-8859-15"},
    {"iso_8859-15", "ISO-8859-15"},
    {"l9", "ISO-8859-15"},
    {"iso-8859-16", "ISO-8859-16"},
    {"cskoi8r", "KOI8-R"},
    {"koi", "KOI8-R"},
    {"koi8", "KOI8-R"},
    {"koi8-r", "KOI8-R"},
    {"koi8_r", "KOI8-R"},
    {"koi8-ru", "KOI8-U"},
    {"koi8-u", "KOI8-U"},
    {"csmacintosh", "macintosh"},
    {"mac", "macintosh"},
    {"macintosh", "macintosh"},
    {"x-mac-roman", "macintosh"},
    {"dos-874", "windows-874"},
    {"iso-8859-11", "windows-874"},
    {"iso8859-11", "windows-874"},
    {"iso885911", "windows-874"},
    {"tis-620", "windows-874"},
    {"windows-874", "windows-874"},
    {"cp1250", "windows-1250"},
    {"windows-1250", "windows-1250"},
    {"x-cp1250", "windows-1250"},
    {"cp1251", "windows-1251"},
    {"windows-1251", "windows-1251"},
    {"x-cp1251", "windows-1251"},
    {"ansi_x3.4-1968", "windows-1252"},
    {"ascii", "windows-1252"},
    {"cp1252", "windows-1252"},
    {"cp819", "windows-1252"},
    {"csisolatin1", "windows-1252"},
    {"ibm819", "windows-1252"},
    {"iso-8859-1", "windows-1252"},
    {"iso-ir-100", "windows-1252"},
    {"iso8859-1", "windows-1252"},
    {"iso88591", "windows-1252"},
    {"iso_8859-1", "windows-1252"},
    {"iso_8859-1:1987", "windows-1252"},
    {"l1", "windows-1252"},
    {"latin1", "windows-1252"},
    {"us-ascii", "windows-1252"},
    {"windows-1252", "windows-1252"},
    {"x-cp1252", "windows-1252"},
    {"cp1253", "windows-1253"},
    {"windows-1253", "windows-1253"},
    {"x-cp1253", "windows-1253"},
    {"cp1254", "windows-1254"},
    {"csisolatin5", "windows-1254"},
    {"iso-8859-9", "windows-1254"},
    {"iso-ir-148", "windows-1254"},
    {"iso8859-9", "windows-1254"},
    {"iso88599", "windows-1254"},
    {"iso_8859-9", "windows-1254"},
    {"iso_8859-9:1989", "windows-1254"},
    {"l5", "windows-1254"},
    {"latin5", "windows-1254"},
    {"windows-1254", "windows-1254"},
    {"x-cp1254", "windows-1254"},
    {"cp1255", "windows-1255"},
    {"windows-1255", "windows-1255"},
    {"x-cp1255", "windows-1255"},
    {"cp1256", "windows-1256"},
    {"windows-1256", "windows-1256"},
    {"x-cp1256", "windows-1256"},
    {"cp1257", "windows-1257"},
    {"windows-1257", "windows-1257"},
    {"x-cp1257", "windows-1257"},
    {"cp1258", "windows-1258"},
    {"windows-1258", "windows-1258"},
    {"x-cp1258", "windows-1258"},
    {"x-mac-cyrillic", "x-mac-cyrillic"},
    {"x-mac-ukrainian", "x-mac-cyrillic"},
    {"chinese", "GBK"},
    {"csgb2312", "GBK"},
    {"csiso58gb231280", "GBK"},
    {"gb2312", "GBK"},
    {"gb_2312", "GBK"},
    {"gb_2312-80", "GBK"},
    {"gbk", "GBK"},
    {"iso-ir-58", "GBK"},
    {"x-gbk", "GBK"},
    {"gb18030", "gb18030"},
    {"big5", "Big5"},
    {"big5-hkscs", "Big5"},
    {"cn-big5", "Big5"},
    {"csbig5", "Big5"},
    {"x-x-big5", "Big5"},
    {"cseucpkdfmtjapanese", "EUC-JP"},
    {"euc-jp", "EUC-JP"},
    {"x-euc-jp", "EUC-JP"},
    {"csiso2022jp", "ISO-2022-JP"},
    {"iso-2022-jp", "ISO-2022-JP"},
    {"csshiftjis", "Shift_JIS"},
    {"ms932", "Shift_JIS"},
    {"ms_kanji", "Shift_JIS"},
    {"shift-jis", "Shift_JIS"},
    {"shift_jis", "Shift_JIS"},
    {"sjis", "Shift_JIS"},
    {"windows-31j", "Shift_JIS"},
    {"x-sjis", "Shift_JIS"},
    {"cseuckr", "EUC-KR"},
    {"csksc56011987", "EUC-KR"},
    {"euc-kr", "EUC-KR"},
    {"iso-ir-149", "EUC-KR"},
    {"korean", "EUC-KR"},
    {"ks_c_5601-1987", "EUC-KR"},
    {"ks_c_5601-1989", "EUC-KR"},
    {"ksc5601", "EUC-KR"},
    {"ksc_5601", "EUC-KR"},
    {"windows-949", "EUC-KR"},
    {"csiso2022kr", "replacement"},
    {"hz-gb-2312", "replacement"},
    {"iso-2022-cn", "replacement"},
    {"iso-2022-cn-ext", "replacement"},
    {"iso-2022-kr", "replacement"},
    {"replacement", "replacement"},
    {"unicodefffe", "UTF-16BE"},
    {"utf-16be", "UTF-16BE"},
    {"csunicode", "UTF-16LE"},
    {"iso-10646-ucs-2", "UTF-16LE"},
    {"ucs-2", "UTF-16LE"},
    {"unicode", "UTF-16LE"},
    {"unicodefeff", "UTF-16LE"},
    {"utf-16", "UTF-16LE"},
    {"utf-16le", "UTF-16LE"},
    {"x-user-defined", "x-user-defined"},
};

// The glibc converter for each WHATWG encoding that has no decoder here. The
// WHATWG forms of GBK, Big5, Shift_JIS and EUC-KR are the supersets below.
constexpr std::pair<std::string_view, const char*> kIconvNames[] = {
    {"IBM866", "IBM866"},
    {"ISO-8859-2", "ISO-8859-2"},
    {"ISO-8859-3", "ISO-8859-3"},
    {"ISO-8859-4", "ISO-8859-4"},
    {"ISO-8859-5", "ISO-8859-5"},
    {"ISO-8859-6", "ISO-8859-6"},
    {"ISO-8859-7", "ISO-8859-7"},
    {"ISO-8859-8", "ISO-8859-8"},
    {"ISO-8859-8-I", "ISO-8859-8"},
    {"ISO-8859-10", "ISO-8859-10"},
    {"ISO-8859-13", "ISO-8859-13"},
    {"ISO-8859-14", "ISO-8859-14"},
    {"ISO-8859-15", "ISO-8859-15"},
    {"ISO-8859-16", "ISO-8859-16"},
    {"KOI8-R", "KOI8-R"},
    {"KOI8-U", "KOI8-U"},
    {"macintosh", "MACINTOSH"},
    {"windows-874", "WINDOWS-874"},
    {"windows-1250", "CP1250"},
    {"windows-1251", "CP1251"},
    {"windows-1253", "CP1253"},
    {"windows-1254", "CP1254"},
    {"windows-1255", "CP1255"},
    {"windows-1256", "CP1256"},
    {"windows-1257", "CP1257"},
    {"windows-1258", "CP1258"},
    {"x-mac-cyrillic", "MAC-CYRILLIC"},
    {"GBK", "GB18030"},
    {"gb18030", "GB18030"},
    {"Big5", "BIG5-HKSCS"},
    {"EUC-JP", "EUC-JP"},
    {"ISO-2022-JP", "ISO-2022-JP"},
    {"Shift_JIS", "CP932"},
    {"EUC-KR", "CP949"},
};

constexpr char32_t kReplacement = 0xFFFD;

// Appends `c` as one to four bytes: the first carries the length and the top bits, each later one
// six more bits. U+20AC takes the three-byte branch: 0xE0|0x2, 0x80|0x02, 0x80|0x2C, which is E2
// 82 AC. Surrogates and values above 0x10FFFF are not rejected here; the decoders must keep them
// out, or the output is not valid UTF-8.
void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// The five characters the WHATWG standard calls ASCII whitespace. Unlike isspace, this leaves out
// the vertical tab and does not depend on the locale.
bool is_ascii_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }

// The result is a view into the caller's text and lives no longer than that text does; input of
// only spaces gives an empty view.
std::string_view trim_ascii_space(std::string_view s) {
  while (!s.empty() && is_ascii_space(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_ascii_space(s.back())) s.remove_suffix(1);
  return s;
}

// Scans the table from the top and gives an empty view for an unknown label, which the caller must
// handle. The result points into kLabels, not into `label`, so it may outlive the argument.
std::string_view encoding_for_label(std::string_view label) {
  label = trim_ascii_space(label);
  for (const Label& l : kLabels) {
    if (ascii_iequals(l.label, label)) return l.encoding;
  }
  return {};
}

// The WHATWG UTF-8 decoder: each maximal ill-formed subpart becomes one U+FFFD.
std::string decode_utf8(std::string_view in) {
  if (is_utf8(in)) return std::string(in);  // the common case, which needs no rewriting
  std::string out;
  out.reserve(in.size());
  char32_t cp = 0;
  // `needed` is how many continuation bytes the current lead byte calls for, 0 between characters;
  // `seen` is how many have arrived.
  int needed = 0, seen = 0;
  // The range allowed for the next continuation byte. Some lead bytes narrow it for the byte right
  // after them, and it goes back to 80-BF once that byte has been checked.
  unsigned lower = 0x80, upper = 0xBF;
  for (std::size_t i = 0; i < in.size();) {
    // Without the cast through unsigned char, bytes from 0x80 up would turn into huge values
    // wherever char is signed.
    unsigned b = static_cast<unsigned char>(in[i]);
    if (needed == 0) {
      ++i;
      if (b < 0x80) {
        out += static_cast<char>(b);
      } else if (b >= 0xC2 && b <= 0xDF) {
        needed = 1;
        cp = b & 0x1F;
      } else if (b >= 0xE0 && b <= 0xEF) {
        // E0 followed by less than A0 would be an overlong form, and ED followed by more than 9F a
        // surrogate. So ED A0 80 gives three U+FFFD: A0 is refused after ED, then A0 and 80 each
        // fail as a lead byte.
        if (b == 0xE0) lower = 0xA0;
        if (b == 0xED) upper = 0x9F;
        needed = 2;
        cp = b & 0xF;
      } else if (b >= 0xF0 && b <= 0xF4) {
        // F0 followed by less than 90 would be overlong; F4 followed by more than 8F would lie
        // above U+10FFFF.
        if (b == 0xF0) lower = 0x90;
        if (b == 0xF4) upper = 0x8F;
        needed = 3;
        cp = b & 0x7;
      } else {
        append_utf8(out, kReplacement);
      }
      continue;
    }
    // With E2 82 41, the 41 is out of range: one U+FFFD covers E2 82, and the next pass reads 41
    // again as "A".
    if (b < lower || b > upper) {
      // The byte is not consumed: it may start the next sequence.
      cp = 0;
      needed = seen = 0;
      lower = 0x80;
      upper = 0xBF;
      append_utf8(out, kReplacement);
      continue;
    }
    ++i;
    lower = 0x80;
    upper = 0xBF;
    // Each continuation byte adds six bits. For E2 82 AC, `cp` goes from 0x2 to 0x82 to 0x20AC.
    cp = (cp << 6) | (b & 0x3F);
    if (++seen == needed) {
      append_utf8(out, cp);
      cp = 0;
      needed = seen = 0;
    }
  }
  // Input that ends inside a sequence gives one U+FFFD, however many of its bytes were present.
  if (needed != 0) append_utf8(out, kReplacement);
  return out;
}

// Reads two bytes at a time and joins surrogate pairs. `lead` holds a high surrogate waiting for
// its partner; 0 can mean "none" because a high surrogate is at least 0xD800.
std::string decode_utf16(std::string_view in, bool big_endian) {
  std::string out;
  out.reserve(in.size());
  char32_t lead = 0;
  std::size_t i = 0;
  // Written as i + 1 < size, since size - 1 would wrap round on empty input. An odd last byte is
  // left for the check after the loop.
  for (; i + 1 < in.size(); i += 2) {
    unsigned b0 = static_cast<unsigned char>(in[i]), b1 = static_cast<unsigned char>(in[i + 1]);
    char32_t unit = big_endian ? (b0 << 8 | b1) : (b1 << 8 | b0);
    if (lead != 0) {
      if (unit >= 0xDC00 && unit <= 0xDFFF) {
        // Ten bits come from each half: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        append_utf8(out, 0x10000 + ((lead - 0xD800) << 10) + (unit - 0xDC00));
        lead = 0;
        continue;
      }
      // The waiting surrogate had no partner. It is replaced, and the current unit still goes
      // through the checks below, so it is not lost; it may itself be a new high surrogate.
      append_utf8(out, kReplacement);
      lead = 0;
    }
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      lead = unit;
    } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
      append_utf8(out, kReplacement);
    } else {
      append_utf8(out, unit);
    }
  }
  // An unpaired high surrogate and an odd last byte together still give a single U+FFFD.
  if (lead != 0 || i < in.size()) append_utf8(out, kReplacement);
  return out;
}

// windows-1252 (also what every Latin-1 label means on the web): 0x80-0x9F
// differ from ISO-8859-1, and its five holes map to the C1 controls.
constexpr std::array<char16_t, 32> kWindows1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Every byte has a mapping, so this decoder never produces U+FFFD. Outside 0x80-0x9F the byte is
// the code point: E9 becomes U+00E9, while 80 goes through the table to U+20AC.
std::string decode_windows1252(std::string_view in) {
  std::string out;
  // Only a guess that lets mostly ASCII text grow without reallocating; the string still grows
  // when more is needed.
  out.reserve(in.size() + in.size() / 4);
  for (char ch : in) {
    unsigned b = static_cast<unsigned char>(ch);
    append_utf8(out, b >= 0x80 && b < 0xA0 ? kWindows1252High[b - 0x80] : b);
  }
  return out;
}

// Bytes from 0x80 up go to the private-use range U+F780 to U+F7FF, so 0xFF becomes U+F7FF and each
// original byte can be recovered.
std::string decode_user_defined(std::string_view in) {
  std::string out;
  for (char ch : in) {
    unsigned b = static_cast<unsigned char>(ch);
    append_utf8(out, b < 0x80 ? b : 0xF780 + b - 0x80);
  }
  return out;
}

// Converts through a fixed buffer, one chunk per iconv call. iconv moves `src` and `src_left` past
// what it has consumed, so each round resumes where the last one stopped.
std::string decode_with_iconv(std::string_view in, const char* from) {
  iconv_t cd = iconv_open("UTF-8", from);
  // iconv_open reports failure as (iconv_t)-1; a missing converter decodes as UTF-8, best effort.
  // NOLINTNEXTLINE(performance-no-int-to-ptr)
  if (cd == reinterpret_cast<iconv_t>(-1)) return decode_utf8(in);
  std::string out;
  out.reserve(in.size() * 2);
  // iconv's signature takes a non-const pointer, but it does not write to the input.
  char* src = const_cast<char*>(in.data());
  std::size_t src_left = in.size();
  std::array<char, 4096> buf;
  while (src_left > 0) {
    char* dst = buf.data();
    std::size_t dst_left = buf.size();
    std::size_t rc = iconv(cd, &src, &src_left, &dst, &dst_left);
    // Appended before the result is checked, because a failing call may already have converted
    // text that comes before the bad byte.
    out.append(buf.data(), buf.size() - dst_left);
    if (rc != static_cast<std::size_t>(-1)) continue;
    // The output buffer is full, which is no fault of the input: the next round continues with an
    // empty buffer.
    if (errno == E2BIG) continue;
    append_utf8(out, kReplacement);
    if (errno == EILSEQ) {
      // Skips a single byte rather than a whole sequence, so a valid character right after the bad
      // byte is still decoded. iconv leaves `src` on the bad sequence, and without this step the
      // loop would never end.
      ++src;
      --src_left;
      // Puts the converter back in its initial shift state before it goes on.
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
    } else {
      break;  // EINVAL: the input ends inside a sequence
    }
  }
  // Some converters hold a character back in case the next one combines with it; without this last
  // call it could be missing from the end of the text.
  char* dst = buf.data();
  std::size_t dst_left = buf.size();
  iconv(cd, nullptr, nullptr, &dst, &dst_left);  // flush a stateful encoding's shift back
  out.append(buf.data(), buf.size() - dst_left);
  iconv_close(cd);
  return out;
}

// `encoding` must be a name exactly as kLabels spells it. The decoders written here are tried
// first, then the iconv table.
std::string decode_as(std::string_view body, std::string_view encoding) {
  if (encoding == "UTF-8") return decode_utf8(body);
  if (encoding == "UTF-16LE") return decode_utf16(body, false);
  if (encoding == "UTF-16BE") return decode_utf16(body, true);
  if (encoding == "windows-1252") return decode_windows1252(body);
  if (encoding == "x-user-defined") return decode_user_defined(body);
  // The WHATWG replacement encoding never shows the content: a body of any length becomes one
  // U+FFFD, and only an empty one stays empty.
  if (encoding == "replacement") return body.empty() ? std::string() : std::string("\xEF\xBF\xBD");
  // Two encodings may share a converter: ISO-8859-8 and ISO-8859-8-I differ in text direction, not
  // in their byte mapping.
  for (const auto& [name, iconv_name] : kIconvNames) {
    if (name == encoding) return decode_with_iconv(body, iconv_name);
  }
  // Reached by a name that has neither a branch nor a row. An encoding added to kLabels needs one
  // of the two, or its text is read as UTF-8.
  return decode_utf8(body);
}

}  // namespace

// Walks the parameters after the first ';' and returns the value of the first one named charset,
// or an empty string. For text/html; charset="utf-8" it gives utf-8 without the quotes. At the top
// of each round `i` stands on a ';', or is npos when no parameter is left.
std::string charset_of_content_type(std::string_view ct) {
  constexpr std::size_t npos = std::string_view::npos;
  std::size_t i = ct.find(';');
  while (i != npos && i < ct.size()) {
    ++i;  // past the ';'
    std::size_t name_start = i;
    while (i < ct.size() && ct[i] != '=' && ct[i] != ';') ++i;
    std::string_view name = trim_ascii_space(ct.substr(name_start, i - name_start));
    // The text ended before any '=', so the last parameter has no value.
    if (i >= ct.size()) break;
    // `i` already stands on the next ';', as the top of the loop expects.
    if (ct[i] == ';') continue;  // a parameter without a value
    ++i;                         // past the '='
    while (i < ct.size() && is_ascii_space(ct[i])) ++i;
    std::string value;
    if (i < ct.size() && ct[i] == '"') {
      for (++i; i < ct.size() && ct[i] != '"'; ++i) {
        // A backslash makes the next character literal, so \" adds a quote to the value instead of
        // ending it. A backslash at the very end is kept as it is.
        if (ct[i] == '\\' && i + 1 < ct.size()) ++i;
        value += ct[i];
      }
      // The search starts at the closing quote, so a ';' inside the quotes does not split the
      // parameter.
      i = ct.find(';', i);
    } else {
      std::size_t start = i;
      i = ct.find(';', i);
      // When no ';' follows, `i` is npos and the value runs to the end; the subtraction is avoided
      // in that case.
      value = std::string(trim_ascii_space(ct.substr(start, i == npos ? npos : i - start)));
    }
    if (ascii_iequals(name, "charset")) return value;
  }
  return {};
}

std::string decode_body_text(std::string_view body, std::string_view content_type) {
  // A byte order mark overrides the declared charset and is left out of the result: EF BB BF 68 69
  // sent as iso-8859-1 still gives "hi".
  if (body.starts_with("\xEF\xBB\xBF")) return decode_utf8(body.substr(3));
  if (body.starts_with("\xFE\xFF")) return decode_utf16(body.substr(2), true);
  if (body.starts_with("\xFF\xFE")) return decode_utf16(body.substr(2), false);
  // The temporary charset string is gone after this statement, but `encoding` stays valid because
  // it points into kLabels.
  std::string_view encoding = encoding_for_label(charset_of_content_type(content_type));
  // A missing charset and an unknown one both end up here as UTF-8.
  return decode_as(body, encoding.empty() ? std::string_view("UTF-8") : encoding);
}

}  // namespace tabrivo
