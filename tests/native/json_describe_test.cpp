/*
 * Pins the wording used when a JSON value is not what a reader wanted. The tables feed JSON text
 * through json::parse and compare what describe_json_value says of the result, then check that
 * read_i32 and invalid_type place that same description inside a full failure text.
 * format_float_shortest is also tested directly, because its digits must read back to the same
 * double. Texts are compared whole, so a change in quoting or escaping fails a row.
 */
#include "base/json_describe.h"

#include <gtest/gtest.h>

#include <limits>

namespace tabrivo {
namespace {

using nlohmann::json;

struct DescribeCase {
  const char* json_text;  // parsed, so the value model decides integer vs float
  const char* expected;
};

TEST(DescribeJsonValue, NamesEveryKindOfValue) {
  const DescribeCase cases[] = {
      {"null", "null"},
      {"true", "boolean `true`"},
      {"false", "boolean `false`"},
      {"0", "integer `0`"},
      {"-0", "integer `0`"},
      {"-5", "integer `-5`"},
      {"18446744073709551615", "integer `18446744073709551615`"},
      {"-9223372036854775808", "integer `-9223372036854775808`"},
      // Past 64 bits a number is held as a float.
      {"18446744073709551616", "floating point `1.8446744073709552e19`"},
      {"7.0", "floating point `7.0`"},
      {"1e2", "floating point `100.0`"},
      {"5e0", "floating point `5.0`"},
      {"0.0", "floating point `0.0`"},
      {"-0.0", "floating point `-0.0`"},
      {"2.5", "floating point `2.5`"},
      {"-2.5", "floating point `-2.5`"},
      {"0.001", "floating point `0.001`"},
      {"0.00001", "floating point `0.00001`"},
      {"0.000001", "floating point `1e-6`"},
      {"1.5e-7", "floating point `1.5e-7`"},
      {"1.1", "floating point `1.1`"},
      {"0.1", "floating point `0.1`"},
      {"123456.789", "floating point `123456.789`"},
      {"9999999999999998.0", "floating point `9999999999999998.0`"},
      {"1e16", "floating point `1e16`"},
      {"1.5e16", "floating point `1.5e16`"},
      {"-1e300", "floating point `-1e300`"},
      {"1e39", "floating point `1e39`"},
      {"5e-324", "floating point `5e-324`"},
      {R"("")", R"(string "")"},
      {R"("7")", R"(string "7")"},
      {R"("a\"b\\c")", R"(string "a\"b\\c")"},
      {R"("\t\n\r\u0000")", R"(string "\t\n\r\0")"},
      {R"("\u0001\u001f\u007f\u0085")", R"(string "\u{1}\u{1f}\u{7f}\u{85}")"},
      {R"("it's")", R"(string "it's")"},
      {R"("año €")", R"(string "año €")"},
      {R"("e\u0301")", R"(string "e\u{301}")"},
      {R"("\u200b\ufeff")", R"(string "\u{200b}\u{feff}")"},
      {R"("😀")", R"(string "😀")"},
      {"[]", "sequence"},
      {"[1,2]", "sequence"},
      {"{}", "map"},
      {R"({"a":1})", "map"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(describe_json_value(json::parse(c.json_text)), c.expected) << c.json_text;
  }
}

// JSON text cannot express infinity or NaN, so these values are built directly. The \xff literal
// is split in two because `b` is a hex digit and would otherwise be taken into the escape.
TEST(DescribeJsonValue, NonFiniteAndMalformedText) {
  EXPECT_EQ(describe_json_value(json(std::numeric_limits<double>::infinity())), "floating point `inf`");
  EXPECT_EQ(describe_json_value(json(-std::numeric_limits<double>::infinity())), "floating point `-inf`");
  EXPECT_EQ(describe_json_value(json(std::numeric_limits<double>::quiet_NaN())), "floating point `NaN`");
  // A string built in code may hold bytes that are not UTF-8.
  EXPECT_EQ(describe_json_value(json(std::string("a\xff"
                                                 "b"))),
            R"(string "a\u{fffd}b")");
  // The first two bytes of a three-byte sequence: each gets its own replacement character, not one
  // for the pair.
  EXPECT_EQ(describe_json_value(json(std::string("\xe2\x82"))), R"(string "\u{fffd}\u{fffd}")");
}

TEST(FormatFloatShortest, RoundTripsAndSwitchesForm) {
  const double values[] = {0.1, 1.0 / 3, 2.0 / 3, 1e15, 9.999e15, 1e-5, 9.9e-6, 123.0, 1.100000023841858};
  for (double v : values) {
    EXPECT_EQ(std::stod(format_float_shortest(v)), v) << format_float_shortest(v);
  }
  EXPECT_EQ(format_float_shortest(1e15), "1000000000000000.0");
  EXPECT_EQ(format_float_shortest(9.9e-6), "9.9e-6");
  // 1.1f widened to double is not the double nearest 1.1, so text that reads back to it needs all
  // these digits.
  EXPECT_EQ(format_float_shortest(static_cast<double>(1.1f)), "1.100000023841858");
}

struct I32Case {
  const char* json_text;
  bool ok;
  std::int32_t value;
  const char* error;
};

// An integer outside the range is an invalid value; a value of another kind is an invalid type,
// even 7.0 and 5e0, which are whole.
TEST(ReadI32, AcceptsOnlyIntegersInRange) {
  const I32Case cases[] = {
      {"0", true, 0, ""},
      {"-1", true, -1, ""},
      {"2147483647", true, 2147483647, ""},
      {"-2147483648", true, std::numeric_limits<std::int32_t>::min(), ""},
      {"2147483648", false, 0, "invalid value: integer `2147483648`, expected i32"},
      {"-2147483649", false, 0, "invalid value: integer `-2147483649`, expected i32"},
      {"18446744073709551615", false, 0, "invalid value: integer `18446744073709551615`, expected i32"},
      {"7.0", false, 0, "invalid type: floating point `7.0`, expected i32"},
      {"5e0", false, 0, "invalid type: floating point `5.0`, expected i32"},
      {"5.5", false, 0, "invalid type: floating point `5.5`, expected i32"},
      {"true", false, 0, "invalid type: boolean `true`, expected i32"},
      {"null", false, 0, "invalid type: null, expected i32"},
      {R"("7")", false, 0, R"(invalid type: string "7", expected i32)"},
      {"[7]", false, 0, "invalid type: sequence, expected i32"},
      {"{}", false, 0, "invalid type: map, expected i32"},
  };
  for (const auto& c : cases) {
    auto r = read_i32(json::parse(c.json_text));
    // ASSERT ends the test on a mismatch, so neither *r nor r.error() is reached on a result in
    // the other state.
    ASSERT_EQ(r.ok(), c.ok) << c.json_text;
    if (c.ok) {
      EXPECT_EQ(*r, c.value) << c.json_text;
    } else {
      EXPECT_EQ(r.error(), c.error) << c.json_text;
    }
  }
}

TEST(InvalidType, JoinsDescriptionAndExpectation) {
  EXPECT_EQ(invalid_type(json(nullptr), "a string").text, "invalid type: null, expected a string");
  EXPECT_EQ(invalid_type(json::object(), "struct Issue").text, "invalid type: map, expected struct Issue");
}

}  // namespace
}  // namespace tabrivo
