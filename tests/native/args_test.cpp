/*
 * Checks how Args reads one key out of an Invocation and the exact text it gives when it refuses.
 * Each kind of read is wrapped in a Taker that flattens its typed Result into one string, so a
 * single parameterized test can compare values and errors alike. The Case tables pair a kind and a
 * JSON argument object with the expected string, and every row goes through invocation(), Args and
 * show() in that order. Three plain tests cover what the tables leave out: surplus keys, payloads
 * that are not objects, and a bytes payload.
 */
#include "lib/args.h"

#include <gtest/gtest.h>

#include <functional>

namespace tabrivo {
namespace {

// Only the command name and payload are filled in, since nothing here sends a reply. The command
// name matters because it is quoted in the error texts.
Invocation invocation(const std::string& cmd, const std::string& args_json) {
  Invocation inv;
  inv.cmd = cmd;
  inv.payload = json::parse(args_json);
  return inv;
}

// What a kind yields, as one comparable text: "ok:<value as JSON>" or "err:<text>".
using Taker = std::function<std::string(const Args&, const char*)>;

// Callers must name T explicitly: it can't be deduced from a lambda, which is not itself a
// std::function. The prefix keeps a value that happens to read like an error apart from a real
// one.
template <class T>
std::string show(const Result<T>& r, const std::function<json(const T&)>& to_json) {
  return r.ok() ? "ok:" + to_json(*r).dump() : "err:" + r.error();
}

const Taker kText = [](const Args& a, const char* k) {
  return show<std::string>(a.text(k), [](const std::string& s) { return json(s); });
};
const Taker kI32 = [](const Args& a, const char* k) {
  return show<std::int32_t>(a.i32(k), [](const std::int32_t& n) { return json(n); });
};
// An empty optional becomes the text "<not given>", which keeps a missing key distinct from an
// empty string, shown as "ok:" followed by two quotes.
const Taker kOptText = [](const Args& a, const char* k) {
  return show<std::optional<std::string>>(
      a.opt_text(k), [](const std::optional<std::string>& s) { return s ? json(*s) : json("<not given>"); });
};
const Taker kOptI32 = [](const Args& a, const char* k) {
  return show<std::optional<std::int32_t>>(
      a.opt_i32(k), [](const std::optional<std::int32_t>& n) { return n ? json(*n) : json("<not given>"); });
};
const Taker kValue = [](const Args& a, const char* k) {
  return show<json>(a.value(k), [](const json& v) { return v; });
};
const Taker kList = [](const Args& a, const char* k) {
  return show<json>(a.list(k), [](const json& v) { return v; });
};
// A byte vector converts to a JSON array of numbers, so the bytes 0 and 255 show as ok:[0,255].
const Taker kBytes = [](const Args& a, const char* k) {
  return show<std::vector<std::uint8_t>>(a.bytes(k),
                                         [](const std::vector<std::uint8_t>& b) { return json(b); });
};

// The kind is held by address, so it must point at one of the namespace-scope takers above. The
// expected text is a std::string because many rows build it from kBad at run time.
struct Case {
  const char* kind_name;
  const Taker* kind;
  const char* args;  // the argument object as JSON text
  std::string expected;
  friend void PrintTo(const Case& c, std::ostream* os) { *os << c.kind_name << " " << c.args; }
};

constexpr const char* kCmd = "get_issue_details_velk";
const std::string kBad = "err:invalid args `k` for command `get_issue_details_velk`: ";

class ArgKinds : public testing::TestWithParam<Case> {};

// The whole string is compared, so a change of wording, quoting or number format in a reply fails
// the row as surely as a wrong value does.
TEST_P(ArgKinds, TakeOrRefuseWithTheFullReplyText) {
  const Case& c = GetParam();
  const Invocation inv = invocation(kCmd, c.args);
  EXPECT_EQ((*c.kind)(Args(inv), "k"), c.expected) << c.kind_name << " " << c.args;
}

// Built from kBad, so it must stay below it: constants in one source file are initialized from top
// to bottom. The command name appears twice, once in the common prefix and once in the reason.
const std::string kMissing = kBad + "command get_issue_details_velk missing required key k";

// Readable test names for ctest: the kind and the row number.
std::string case_name(const testing::TestParamInfo<Case>& info) {
  // Many rows share a kind, so the index is what makes the name unique. It counts from zero within
  // each suite, and inserting a row renames those after it.
  return std::string(info.param.kind_name) + "_" + std::to_string(info.index);
}

// Both ends of the 32-bit range pass, and one step beyond either end is an invalid value, not an
// invalid type. The spelling of a number decides its type: 5.0 and 5e0 are refused although they
// are whole, and 1e2 is reported as 100.0. Key lookup is case-sensitive, so K does not supply k.
// For opt_i32 a missing key and null both mean not given, but a value of the wrong type is still
// refused.
INSTANTIATE_TEST_SUITE_P(
    Integer, ArgKinds,
    testing::Values(
        Case{"i32", &kI32, R"({"k":5})", "ok:5"}, Case{"i32", &kI32, R"({"k":0})", "ok:0"},
        Case{"i32", &kI32, R"({"k":2147483647})", "ok:2147483647"},
        Case{"i32", &kI32, R"({"k":-2147483648})", "ok:-2147483648"},
        Case{"i32", &kI32, R"({"k":5.5})", kBad + "invalid type: floating point `5.5`, expected i32"},
        Case{"i32", &kI32, R"({"k":5.0})", kBad + "invalid type: floating point `5.0`, expected i32"},
        Case{"i32", &kI32, R"({"k":5e0})", kBad + "invalid type: floating point `5.0`, expected i32"},
        Case{"i32", &kI32, R"({"k":"5"})", kBad + "invalid type: string \"5\", expected i32"},
        Case{"i32", &kI32, R"({"k":null})", kBad + "invalid type: null, expected i32"},
        Case{"i32", &kI32, R"({"k":true})", kBad + "invalid type: boolean `true`, expected i32"},
        Case{"i32", &kI32, R"({"k":2147483648})", kBad + "invalid value: integer `2147483648`, expected i32"},
        Case{"i32", &kI32, R"({"k":-2147483649})",
             kBad + "invalid value: integer `-2147483649`, expected i32"},
        Case{"i32", &kI32, R"({"k":18446744073709551615})",
             kBad + "invalid value: integer `18446744073709551615`, expected i32"},
        Case{"i32", &kI32, R"({})", kMissing}, Case{"i32", &kI32, R"({"K":5})", kMissing},
        Case{"opt_i32", &kOptI32, R"({})", "ok:\"<not given>\""},
        Case{"opt_i32", &kOptI32, R"({"k":null})", "ok:\"<not given>\""},
        Case{"opt_i32", &kOptI32, R"({"k":100})", "ok:100"},
        Case{"opt_i32", &kOptI32, R"({"k":1e2})",
             kBad + "invalid type: floating point `100.0`, expected i32"},
        Case{"opt_i32", &kOptI32, R"({"k":"0"})", kBad + "invalid type: string \"0\", expected i32"}),
    case_name);

// An empty string counts as a given value for both kinds. Null separates them: text refuses it,
// while opt_text treats it like a missing key.
INSTANTIATE_TEST_SUITE_P(
    Text, ArgKinds,
    testing::Values(
        Case{"text", &kText, R"({"k":"abc"})", "ok:\"abc\""}, Case{"text", &kText, R"({"k":""})", "ok:\"\""},
        Case{"text", &kText, R"({"k":null})", kBad + "invalid type: null, expected a string"},
        Case{"text", &kText, R"({"k":5})", kBad + "invalid type: integer `5`, expected a string"},
        Case{"text", &kText, R"({"k":[]})", kBad + "invalid type: sequence, expected a string"},
        Case{"text", &kText, R"({})", kMissing}, Case{"opt_text", &kOptText, R"({})", "ok:\"<not given>\""},
        Case{"opt_text", &kOptText, R"({"k":null})", "ok:\"<not given>\""},
        Case{"opt_text", &kOptText, R"({"k":""})", "ok:\"\""},
        Case{"opt_text", &kOptText, R"({"k":7})", kBad + "invalid type: integer `7`, expected a string"},
        Case{"opt_text", &kOptText, R"({"k":{}})", kBad + "invalid type: map, expected a string"}),
    case_name);

// For value, a null under the key is a value and only the missing key is an error. A list must be
// an array, but its elements may be of mixed types and come back unchanged.
INSTANTIATE_TEST_SUITE_P(
    ValueAndList, ArgKinds,
    testing::Values(Case{"value", &kValue, R"({"k":null})", "ok:null"},
                    Case{"value", &kValue, R"({"k":{"b":[1,2.5,"x"]}})", R"(ok:{"b":[1,2.5,"x"]})"},
                    Case{"value", &kValue, R"({})", kMissing}, Case{"list", &kList, R"({"k":[]})", "ok:[]"},
                    Case{"list", &kList, R"({"k":[1,"a",null]})", R"(ok:[1,"a",null])"},
                    Case{"list", &kList, R"({"k":null})", kBad + "invalid type: null, expected a sequence"},
                    Case{"list", &kList, R"({"k":{}})", kBad + "invalid type: map, expected a sequence"},
                    Case{"list", &kList, R"({})", kMissing}),
    case_name);

// Errors about the container expect a sequence, those about an element expect u8. Elements are
// checked from the front and the first bad one is named: [1,2,300,-5] reports 300, not -5. Base64
// text is not decoded but refused as a string.
INSTANTIATE_TEST_SUITE_P(
    ByteList, ArgKinds,
    testing::Values(
        Case{"bytes", &kBytes, R"({"k":[0,255]})", "ok:[0,255]"},
        Case{"bytes", &kBytes, R"({"k":[]})", "ok:[]"},
        Case{"bytes", &kBytes, R"({"k":[256]})", kBad + "invalid value: integer `256`, expected u8"},
        Case{"bytes", &kBytes, R"({"k":[-1]})", kBad + "invalid value: integer `-1`, expected u8"},
        Case{"bytes", &kBytes, R"({"k":[1,2,300,-5]})", kBad + "invalid value: integer `300`, expected u8"},
        Case{"bytes", &kBytes, R"({"k":[1.5]})", kBad + "invalid type: floating point `1.5`, expected u8"},
        Case{"bytes", &kBytes, R"({"k":[1.0]})", kBad + "invalid type: floating point `1.0`, expected u8"},
        Case{"bytes", &kBytes, R"({"k":["a"]})", kBad + "invalid type: string \"a\", expected u8"},
        Case{"bytes", &kBytes, R"({"k":[null]})", kBad + "invalid type: null, expected u8"},
        Case{"bytes", &kBytes, R"({"k":"AAE="})",
             kBad + "invalid type: string \"AAE=\", expected a sequence"},
        Case{"bytes", &kBytes, R"({"k":null})", kBad + "invalid type: null, expected a sequence"},
        Case{"bytes", &kBytes, R"({})", kMissing}),
    case_name);

TEST(Args, ExtraKeysAreIgnored) {
  const Invocation inv = invocation(kCmd, R"({"issueId":5,"state":{"x":1},"app":"y","other":[1,2]})");
  const Args args(inv);
  auto id = args.i32("issueId");
  ASSERT_TRUE(id.ok()) << id.error();
  EXPECT_EQ(*id, 5);
}

// An array, null or a number as the payload gives the missing-key text, with no mention of the
// payload's own type.
TEST(Args, ANonObjectPayloadHoldsNoKeys) {
  for (const char* payload : {"[5]", "null", "5"}) {
    const Invocation inv = invocation(kCmd, payload);
    auto id = Args(inv).i32("issueId");
    ASSERT_FALSE(id.ok());
    EXPECT_EQ(id.error(),
              "invalid args `issueId` for command `get_issue_details_velk`: command "
              "get_issue_details_velk missing required key issueId");
  }
}

TEST(Args, EveryKindRefusesABytesPayload) {
  Invocation inv;
  inv.cmd = "save_file_native";
  inv.payload = BytesPayload{"\x01\x02"};
  const std::string expected =
      "err:invalid args `k` for command `save_file_native`: command save_file_native expected a value for "
      "key k but the IPC call used a bytes payload";
  // The optional kinds belong in this list too: a bytes payload is an error for them, not a case
  // of a key that was not given.
  for (const Taker* kind : {&kText, &kI32, &kOptText, &kOptI32, &kValue, &kList, &kBytes}) {
    EXPECT_EQ((*kind)(Args(inv), "k"), expected);
  }
}

}  // namespace
}  // namespace tabrivo
