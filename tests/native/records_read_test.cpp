// Reading records: object form, array form, lists, and the texts of every failure.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "redmine/records.h"

namespace tabrivo {
namespace {

// What a reader makes of `value`: the record written back as compact JSON text,
// or the failure text.
template <class T>
std::string outcome(json value) {
  auto r = T::from_json(std::move(value));
  // Object keys are kept sorted by the json type, so dump() lists them alphabetically and not in
  // the order of the input or the declaration. Expected texts in the tables have to follow that
  // order.
  return r ? T::to_json(std::move(r).value()).dump() : r.error();
}

template <class T>
std::string list_outcome(json value) {
  auto r = T::list_from_json(std::move(value));
  return r ? T::list_to_json(std::move(r).value()).dump() : r.error();
}

// `type` names a reader: "NameId" for NameId::from_json, "[NameId]" for NameId::list_from_json.
std::string read_as(std::string_view type, json value) {
// #T turns the type name into the text that is compared, and "[" #T "]" joins into one literal for
// the list form. Both branches return, so value is moved from at most once. A new record type
// needs its own line below before a table can name it.
#define TABRIVO_READER(T)                              \
  if (type == #T) return outcome<T>(std::move(value)); \
  if (type == "[" #T "]") return list_outcome<T>(std::move(value));
  TABRIVO_READER(NameId)
  TABRIVO_READER(User)
  TABRIVO_READER(Issue)
  TABRIVO_READER(Journal)
  TABRIVO_READER(Project)
  TABRIVO_READER(TimeEntry)
  TABRIVO_READER(Attachment)
#undef TABRIVO_READER
  ADD_FAILURE() << "no reader " << type;
  // ADD_FAILURE marks the test as failed but does not leave the function, so something still has
  // to be returned.
  return {};
}

struct Case {
  const char* type;
  const char* input;     // JSON text
  const char* expected;  // the record as written, or the failure text
};

void run(const Case* begin, const Case* end) {
  for (const Case* c = begin; c != end; ++c) {
    // EXPECT keeps going after a mismatch, so one run reports all the failing rows; type and input
    // are printed because the rows have no names.
    EXPECT_EQ(read_as(c->type, json::parse(c->input)), c->expected) << c->type << " " << c->input;
  }
}

// Lets a test pass a braced list straight to run: the element type is fixed as Case and N is
// deduced from the number of rows. The temporary array lives until the call ends, which is long
// enough for the pointers handed on.
template <std::size_t N>
void run(const Case (&cases)[N]) {
  run(cases, cases + N);
}

// What an Issue with just id 1 and subject "s" is written as. Absent members are written as null,
// not left out, so all 21 keys appear. A member added to Issue changes this text and also the
// element counts in the array tests.
constexpr const char* kBareIssue =
    R"({"assigned_to":null,"attachments":null,"author":null,"category":null,"children":null,"created_on":null,)"
    R"("description":null,"done_ratio":null,"due_date":null,"estimated_hours":null,"id":1,"journals":null,)"
    R"("parent":null,"priority":null,"project":null,"spent_hours":null,"start_date":null,"status":null,)"
    R"("subject":"s","tracker":null,"updated_on":null})";

// Covers both ends of the 32-bit range and the first value past each. The failure text is the one
// read_i32 gives, with no field name added, and the optional done_ratio and status follow the same
// rule as the required id.
TEST(RecordsRead, IntegerFields) {
  run({
      {"NameId", R"({"id":2147483647})", R"({"id":2147483647,"name":null})"},
      {"NameId", R"({"id":-2147483648})", R"({"id":-2147483648,"name":null})"},
      {"NameId", R"({"id":2147483648})", "invalid value: integer `2147483648`, expected i32"},
      {"NameId", R"({"id":-2147483649})", "invalid value: integer `-2147483649`, expected i32"},
      {"NameId", R"({"id":7.0})", "invalid type: floating point `7.0`, expected i32"},
      {"NameId", R"({"id":5e0})", "invalid type: floating point `5.0`, expected i32"},
      {"NameId", R"({"id":true})", "invalid type: boolean `true`, expected i32"},
      {"NameId", R"({"id":"7"})", R"(invalid type: string "7", expected i32)"},
      {"NameId", R"({"id":null})", "invalid type: null, expected i32"},
      {"Issue", R"({"id":1,"subject":"s","done_ratio":7.0})",
       "invalid type: floating point `7.0`, expected i32"},
      {"Project", R"({"id":1,"name":"n","identifier":"i","status":2147483648})",
       "invalid value: integer `2147483648`, expected i32"},
  });
}

// Hours are held as a float and widened to double for writing, which is why 1.1 comes back as
// 1.100000023841858 while 0.25, exact in binary, is unchanged. Integers are accepted too, so 8
// becomes 8.0. A number too large for a float becomes infinity instead of a failure, and infinity
// is dumped as null.
TEST(RecordsRead, FloatFields) {
  // Stops right after the hours key, so that a number and a closing brace complete the record.
  const char* entry =
      R"({"id":1,"project":[1,null],"user":[2,null],"activity":[3,null],"spent_on":"d","hours":)";
  struct HoursCase {
    const char* hours;
    const char* written;
  };
  // 1e-50 lies below the smallest float above zero and so becomes 0.0. The exponents carry a plus
  // sign, as in e+19, because dump() writes them; the descriptions in failure texts write e19.
  const HoursCase cases[] = {
      {"8", "8.0"},
      {"0.25", "0.25"},
      {"1.1", "1.100000023841858"},
      {"0.1", "0.10000000149011612"},
      {"1e39", "null"},
      {"-1e39", "null"},
      {"18446744073709551615", "1.8446744073709552e+19"},
      {"-9223372036854775808", "-9.223372036854776e+18"},
      // Just below the midpoint between the largest float and 2^128 it rounds down; the midpoint is a tie
      // that goes to infinity.
      {"3.4028235e38", "3.4028234663852886e+38"},
      {"3.4028235677973366e38", "null"},
      {"1e-50", "0.0"},
  };
  for (const auto& c : cases) {
    // If the reading failed, read_as would return a failure text that is not JSON, and this outer
    // parse would throw, failing the test.
    json written = json::parse(read_as("TimeEntry", json::parse(std::string(entry) + c.hours + "}")));
    EXPECT_EQ(written["hours"].dump(), c.written) << c.hours;
  }
  run({
      {"TimeEntry",
       R"({"id":1,"project":[1,null],"user":[2,null],"activity":[3,null],"spent_on":"d","hours":null})",
       "invalid type: null, expected f32"},
      {"TimeEntry", R"({"id":1,"project":[1,null],"user":[2,null],"activity":[3,null],"spent_on":"d"})",
       "missing field `hours`"},
      {"Issue", R"({"id":1,"subject":"s","estimated_hours":"2"})",
       R"(invalid type: string "2", expected f32)"},
  });
  // An absent value is written as null as well, so the null alone proves little. That the outer
  // parse gets through shows the overflowing number was accepted.
  json issue =
      json::parse(read_as("Issue", json::parse(R"({"id":1,"subject":"s","estimated_hours":-1e39})")));
  EXPECT_TRUE(issue["estimated_hours"].is_null());
}

TEST(RecordsRead, TextBooleanAndOptionalFields) {
  run({
      {"NameId", R"({"id":3})", R"({"id":3,"name":null})"},
      {"NameId", R"({"id":3,"name":null})", R"({"id":3,"name":null})"},
      {"NameId", R"({"id":3,"name":""})", R"({"id":3,"name":""})"},
      {"NameId", R"({"id":3,"name":" x\u0000 "})", R"({"id":3,"name":" x\u0000 "})"},
      {"NameId", R"({"id":3,"name":5})", "invalid type: integer `5`, expected a string"},
      {"Issue", R"({"id":1,"subject":"s"})", kBareIssue},
      {"Issue", R"({"id":1,"subject":"s","project":null})", kBareIssue},
      {"Issue", R"({"id":1,"subject":null})", "invalid type: null, expected a string"},
      {"Project", R"({"id":1,"name":"n","identifier":"i","is_public":1})",
       "invalid type: integer `1`, expected a boolean"},
      {"Project", R"({"id":1,"name":"n","identifier":"i","is_public":false})",
       R"({"created_on":null,"description":null,"id":1,"identifier":"i","is_public":false,)"
       R"("issue_categories":null,"name":"n","parent":null,"status":null,"trackers":null,"updated_on":null})"},
      {"Project", R"({"id":1,"name":"n","identifier":"i","trackers":{}})",
       "invalid type: map, expected a sequence"},
      {"TimeEntry",
       R"({"id":1,"project":{"id":1},"issue":null,"user":{"id":2},"activity":{"id":3},"hours":2.5,"spent_on":"d"})",
       R"({"activity":{"id":3,"name":null},"comments":null,"hours":2.5,"id":1,"issue":null,)"
       R"("project":{"id":1,"name":null},"spent_on":"d","user":{"id":2,"name":null}})"},
  });
}

// A failure inside a nested record is passed up unchanged. In the row where user is {"name":"u"},
// the missing `id` is the user's, although the Journal has one. A required record tells null from
// absence: null is an invalid type, no key is a missing field.
TEST(RecordsRead, RecordFields) {
  run({
      {"Journal", R"({"id":1,"user":null,"created_on":"t"})", "invalid type: null, expected struct NameId"},
      {"Journal", R"({"id":1,"created_on":"t"})", "missing field `user`"},
      {"Journal", R"({"id":1,"user":{"id":2,"name":"u"},"created_on":"t","notes":""})",
       R"({"created_on":"t","id":1,"notes":"","user":{"id":2,"name":"u"}})"},
      {"Journal", R"({"id":1,"user":{"name":"u"},"created_on":"t"})", "missing field `id`"},
      {"TimeEntry", R"({"id":1,"project":4,"user":[2,null],"activity":[3,null],"hours":1,"spent_on":"d"})",
       "invalid type: integer `4`, expected struct NameId"},
      {"Issue", R"({"id":1,"subject":"s","author":"me"})",
       R"(invalid type: string "me", expected struct NameId)"},
  });
}

// Matching is case-sensitive and untrimmed, so "ID", "Id" and "id " are all unknown keys. The
// value of an unknown key is not checked: "Id":"bad" does no harm beside a valid id. Keys such as
// "i", "idx" and "names" are near misses that share a beginning with real ones.
TEST(RecordsRead, KeysMatchExactlyAndOthersAreDropped) {
  run({
      {"NameId", R"({"name":"x"})", "missing field `id`"},
      {"NameId", R"({"ID":3})", "missing field `id`"},
      {"NameId", R"({"Id":3,"id ":4})", "missing field `id`"},
      {"NameId", R"({"Id":"bad","id":4,"zz":[{"a":[[[null]]]}]})", R"({"id":4,"name":null})"},
      {"NameId", R"({"":1,"a":{"b":{"c":{"d":true}}},"id":4,"i":[],"idx":7.5,"name":"n","names":{}})",
       R"({"id":4,"name":"n"})"},
      {"Issue", R"({"id":1,"subject":"s","custom_fields":[{"x":1}],"is_private":"x","total_spent_hours":[]})",
       kBareIssue},
      {"Attachment", R"({"id":1,"filename":"f","content_url":"u","author":"not a record","digest":5})",
       R"({"content_url":"u","filename":"f","filesize":null,"id":1})"},
  });
}

// The shape Redmine 5 sends in its issue list, with its category, spent time and
// the sizes of attachments; the project list's dates.
TEST(RecordsRead, Redmine5ListMembersAreKept) {
  // The second issue has few members, with a null category and zero hours, to tell an absent value
  // from a zero one.
  const json issues = json::parse(R"([
    {"id":301,"project":{"id":1,"name":"Demo"},"tracker":{"id":1,"name":"Bug"},
     "status":{"id":1,"name":"New","is_closed":false},"priority":{"id":4,"name":"Urgent"},
     "author":{"id":7,"name":"Emma Brown"},"category":{"id":4,"name":"Infraestructura"},
     "subject":"Captura","done_ratio":30,"is_private":false,"estimated_hours":2.0,
     "total_estimated_hours":2.0,"spent_hours":1.5,"total_spent_hours":2.0,
     "created_on":"2026-12-16T11:08:43Z","updated_on":"2026-12-16T11:08:44Z","closed_on":null,
     "attachments":[{"id":1,"filename":"screenshot.png","filesize":463,"content_type":"image/png",
                     "content_url":"http://h/attachments/download/1/screenshot.png",
                     "author":{"id":5,"name":"Ana"},"created_on":"2026-12-16T11:08:43Z"}]},
    {"id":2,"subject":"no category","spent_hours":0.0,"category":null}])");
  Result<std::vector<Issue>> read = Issue::list_from_json(issues);
  // Has to come before read is dereferenced; a failed result holds a text and no list.
  ASSERT_TRUE(read.ok()) << read.error();
  ASSERT_EQ(read->size(), 2u);
  const Issue& first = (*read)[0];
  // The extra parentheses keep the macro from splitting its arguments at the comma inside the
  // braces.
  EXPECT_EQ(first.category, (NameId{4, "Infraestructura"}));
  // 1.5 has an exact float form, so plain equality is enough here.
  EXPECT_EQ(first.spent_hours, 1.5f);
  ASSERT_TRUE(first.attachments.has_value());
  EXPECT_EQ((*first.attachments)[0].filesize, 463);
  EXPECT_EQ((*read)[1].category, std::nullopt);
  // Zero hours stay a value; if they were treated as absent, this would be nullopt and the text
  // written below would be null.
  EXPECT_EQ((*read)[1].spent_hours, 0.0f);

  // The list is moved out of read, so first, a reference to one of its elements, must not be used
  // from here on.
  const json written = Issue::list_to_json(std::move(read).value());
  EXPECT_EQ(written[0]["category"].dump(), R"({"id":4,"name":"Infraestructura"})");
  EXPECT_EQ(written[0]["spent_hours"].dump(), "1.5");
  EXPECT_EQ(written[0]["attachments"][0]["filesize"].dump(), "463");
  EXPECT_TRUE(written[1]["category"].is_null());
  EXPECT_EQ(written[1]["spent_hours"].dump(), "0.0");

  // inherit_members is not among the members written for a Project, so it also shows that an
  // unknown key does not disturb the dates.
  const json project = json::parse(
      R"({"id":1,"name":"Demo","identifier":"demo","status":1,"is_public":false,"inherit_members":false,
          "created_on":"2026-12-16T11:08:40Z","updated_on":"2026-12-17T09:00:00Z"})");
  json p = json::parse(read_as("Project", project));
  EXPECT_EQ(p["created_on"], "2026-12-16T11:08:40Z");
  EXPECT_EQ(p["updated_on"], "2026-12-17T09:00:00Z");

  // The same members with values of the wrong kind. Being optional excuses a missing key or a
  // null, not a wrong type, and filesize has the usual i32 ceiling of 2147483647.
  run({
      {"Issue", R"({"id":1,"subject":"s","category":5})",
       "invalid type: integer `5`, expected struct NameId"},
      {"Issue", R"({"id":1,"subject":"s","spent_hours":"1h"})", R"(invalid type: string "1h", expected f32)"},
      {"Attachment", R"({"id":1,"filename":"f","content_url":"u","filesize":"big"})",
       R"(invalid type: string "big", expected i32)"},
      {"Attachment", R"({"id":1,"filename":"f","content_url":"u","filesize":2147483648})",
       "invalid value: integer `2147483648`, expected i32"},
      {"Project", R"({"id":1,"name":"n","identifier":"i","created_on":7})",
       "invalid type: integer `7`, expected a string"},
  });
}

// Two orders are at work. Present members are judged by sorted key, so with due_date 1 and author
// 2 the complaint is about the 2, though due_date comes first in the text. Missing fields are
// reported after that, in declaration order: a TimeEntry with just id and spent_on lacks activity
// too, yet project is named. Callers see one failure at a time.
TEST(RecordsRead, FirstFailureInKeyOrderWins) {
  run({
      // content_url sorts before filename.
      {"Attachment", R"({"id":1,"filename":5,"content_url":6})",
       "invalid type: integer `6`, expected a string"},
      // A member of the wrong kind is reported before a missing field.
      {"Attachment", R"({"filename":5})", "invalid type: integer `5`, expected a string"},
      {"Issue", R"({"subject":null})", "invalid type: null, expected a string"},
      {"Issue", R"({"id":"x","subject":5})", R"(invalid type: string "x", expected i32)"},
      {"Issue", R"({"due_date":1,"author":2,"id":1,"subject":"s"})",
       "invalid type: integer `2`, expected struct NameId"},
      // Required fields are looked for in declaration order.
      {"Issue", R"({})", "missing field `id`"},
      {"Issue", R"({"subject":"s"})", "missing field `id`"},
      {"Issue", R"({"id":1})", "missing field `subject`"},
      {"TimeEntry", R"({"id":1,"spent_on":"d"})", "missing field `project`"},
      {"Project", R"({"id":1,"identifier":"i"})", "missing field `name`"},
      {"User", R"({})", "missing field `id`"},
  });
}

// A scalar fits neither form of a record, so the description names the value and the expectation
// names the record type.
TEST(RecordsRead, NotAnObjectOrArray) {
  run({
      {"Issue", "null", "invalid type: null, expected struct Issue"},
      {"Project", "5", "invalid type: integer `5`, expected struct Project"},
      {"User", "true", "invalid type: boolean `true`, expected struct User"},
      {"Journal", R"("j")", R"(invalid type: string "j", expected struct Journal)"},
      {"TimeEntry", "1.5", "invalid type: floating point `1.5`, expected struct TimeEntry"},
      {"Attachment", "-3", "invalid type: integer `-3`, expected struct Attachment"},
      {"NameId", "0.0", "invalid type: floating point `0.0`, expected struct NameId"},
  });
}

// In array form the position picks the field, in declaration order: [1,"l","f","a","m"] fills id,
// login, firstname, lastname and mail. Optional fields need a placeholder null, since a short
// array fails even if just optional ones are lacking. Adding or reordering fields therefore
// changes which arrays are accepted.
TEST(RecordsRead, ArrayForm) {
  // Elements are read from the left and the first problem ends the reading. ["x"] is too short,
  // but its bad id is reported first; an Issue of 8 elements fails on the null subject at index 7
  // before its length matters. Surplus elements are noticed after the last field, so [1,5,{}]
  // complains about the 5.
  run({
      {"NameId", "[]", "invalid length 0, expected struct NameId with 2 elements"},
      {"NameId", "[1]", "invalid length 1, expected struct NameId with 2 elements"},
      {"NameId", "[1,null]", R"({"id":1,"name":null})"},
      {"NameId", R"([1,"a"])", R"({"id":1,"name":"a"})"},
      {"NameId", R"([1,"a",{}])", "invalid length 3, expected fewer elements in array"},
      {"NameId", "[1,5,{}]", "invalid type: integer `5`, expected a string"},
      {"NameId", R"(["x"])", R"(invalid type: string "x", expected i32)"},
      {"User", "[1]", "invalid length 1, expected struct User with 5 elements"},
      {"User", "[1,null,null,null,null]",
       R"({"firstname":null,"id":1,"lastname":null,"login":null,"mail":null})"},
      {"User", R"([1,"l","f","a","m"])", R"({"firstname":"f","id":1,"lastname":"a","login":"l","mail":"m"})"},
      {"User", "[1,null,null,null,null,null]", "invalid length 6, expected fewer elements in array"},
      {"Issue",
       "[1,null,null,null,null,null,null,\"s\",null,null,null,null,null,null,null,null,null,null,null,null]",
       "invalid length 20, expected struct Issue with 21 elements"},
      {"Issue",
       "[1,null,null,null,null,null,null,\"s\",null,null,null,null,null,null,null,null,null,null,null,null,"
       "null]",
       kBareIssue},
      {"Issue", "[1,null,null,null,null,null,null,null]", "invalid type: null, expected a string"},
      {"Journal", R"([1,[2,"u"],null,"t"])",
       R"({"created_on":"t","id":1,"notes":null,"user":{"id":2,"name":"u"}})"},
      {"Journal", R"([1,null,null,"t"])", "invalid type: null, expected struct NameId"},
      {"Project", R"([1,"n","i",null,null,null,null,[[1,"t"]],[]])",
       "invalid length 9, expected struct Project with 11 elements"},
      {"Project", R"([1,"n","i",null,null,null,null,[[1,"t"]],[],"c",null])",
       R"({"created_on":"c","description":null,"id":1,"identifier":"i","is_public":null,"issue_categories":[],)"
       R"("name":"n","parent":null,"status":null,"trackers":[{"id":1,"name":"t"}],"updated_on":null})"},
      {"Project", R"([1,"n","i"])", "invalid length 3, expected struct Project with 11 elements"},
      {"TimeEntry", R"([1,[1,null],null,[2,null],[3,null],0.5,null,"d"])",
       R"({"activity":{"id":3,"name":null},"comments":null,"hours":0.5,"id":1,"issue":null,)"
       R"("project":{"id":1,"name":null},"spent_on":"d","user":{"id":2,"name":null}})"},
      {"TimeEntry", R"([1,[1,null],null,[2,null],[3,null],null,null,"d"])",
       "invalid type: null, expected f32"},
      {"TimeEntry", "[1]", "invalid length 1, expected struct TimeEntry with 8 elements"},
      {"Attachment", R"([1,"f","u"])", "invalid length 3, expected struct Attachment with 4 elements"},
      {"Attachment", R"([1,"f","u",9])", R"({"content_url":"u","filename":"f","filesize":9,"id":1})"},
      // Values past the last field are never read.
      {"Attachment", R"([1,"f","u",null,{}])", "invalid length 5, expected fewer elements in array"},
      {"Attachment", R"([1,"f",6,null,{}])", "invalid type: integer `6`, expected a string"},
  });
}

// Either form may stand wherever a record is expected, whatever form its parent used. Writing
// gives objects in both cases, so the form of the input is not kept.
TEST(RecordsRead, FormsMixAtAnyDepth) {
  const char* project_as_array =
      R"([1,[2,"P"],null,null,null,null,null,"s",null,null,null,null,null,null,null,null,null,null,null,null,null])";
  json issue = json::parse(read_as("Issue", json::parse(project_as_array)));
  EXPECT_EQ(issue["project"].dump(), R"({"id":2,"name":"P"})");

  json with_parent = json::parse(read_as("Issue", json::parse(R"({"id":1,"subject":"s","parent":[5,"x"]})")));
  EXPECT_EQ(with_parent["parent"].dump(), R"({"id":5,"name":"x"})");

  // The child is an array of 21 elements: its subject is at index 7, its own children list at
  // index 15 and its parent at index 18. The list at index 15 holds an object that in turn has a
  // status in array form, so the forms alternate over four levels.
  const char* mixed = R"({"id":1,"subject":"s",
      "journals":[[1,{"id":2},"n","t"],{"id":3,"user":[4,"u"],"created_on":"t2"}],
      "attachments":[[1,"f","u",null],{"id":2,"filename":"g","content_url":"v"}],
      "children":[[2,null,null,null,null,null,null,"c",null,null,null,null,null,null,null,
                   [{"id":3,"subject":"gc","status":[1,"New"]}],null,null,{"id":1},null,null]]})";
  json full = json::parse(read_as("Issue", json::parse(mixed)));
  EXPECT_EQ(full["journals"].dump(),
            R"([{"created_on":"t","id":1,"notes":"n","user":{"id":2,"name":null}},)"
            R"({"created_on":"t2","id":3,"notes":null,"user":{"id":4,"name":"u"}}])");
  EXPECT_EQ(full["attachments"].dump(), R"([{"content_url":"u","filename":"f","filesize":null,"id":1},)"
                                        R"({"content_url":"v","filename":"g","filesize":null,"id":2}])");
  // The child is checked member by member, as its whole text would be mostly nulls. A shift by one
  // position in the array would put these values under other keys.
  EXPECT_EQ(full["children"][0]["subject"], "c");
  EXPECT_EQ(full["children"][0]["parent"].dump(), R"({"id":1,"name":null})");
  EXPECT_EQ(full["children"][0]["children"][0]["status"].dump(), R"({"id":1,"name":"New"})");
}

// An empty list stays [] and is not folded into null. The list is read strictly: one bad element,
// however deep, fails the outermost record. In the row with [[3]], the inner [3] is taken as an
// Issue in array form and is 20 elements short.
TEST(RecordsRead, OptionalListMembers) {
  json empty = json::parse(read_as("Issue", json::parse(R"({"id":1,"subject":"s","children":[]})")));
  EXPECT_EQ(empty["children"].dump(), "[]");
  run({
      {"Issue", R"({"id":1,"subject":"s","children":null})", kBareIssue},
      {"Issue", R"({"id":1,"subject":"s","children":3})", "invalid type: integer `3`, expected a sequence"},
      {"Issue", R"({"id":1,"subject":"s","journals":"x"})",
       R"(invalid type: string "x", expected a sequence)"},
      {"Issue", R"({"id":1,"subject":"s","attachments":{}})", "invalid type: map, expected a sequence"},
      {"Issue", R"({"id":1,"subject":"s","children":[{"id":2}]})", "missing field `subject`"},
      {"Issue", R"({"id":1,"subject":"s","children":[{"id":2,"subject":"c","children":[[3]]}]})",
       "invalid length 1, expected struct Issue with 21 elements"},
      {"Issue", R"({"id":1,"subject":"s","journals":[{"id":1,"user":{"id":2},"created_on":5}]})",
       "invalid type: integer `5`, expected a string"},
      {"Project", R"({"id":1,"name":"n","identifier":"i","issue_categories":[{"id":1},{"name":"x"}]})",
       "missing field `id`"},
  });
}

// At the top level null is a failure, unlike for an optional list member. Order and duplicates are
// preserved, and reading stops at the first bad element: the 7 is reported, not the later "x".
TEST(RecordsRead, Lists) {
  run({
      {"[Issue]", "null", "invalid type: null, expected a sequence"},
      {"[Issue]", "{}", "invalid type: map, expected a sequence"},
      {"[User]", "1.5", "invalid type: floating point `1.5`, expected a sequence"},
      {"[Project]", "7", "invalid type: integer `7`, expected a sequence"},
      {"[TimeEntry]", "[]", "[]"},
      {"[Journal]", "[]", "[]"},
      {"[Attachment]", "[5]", "invalid type: integer `5`, expected struct Attachment"},
      {"[NameId]", R"([[1,"a"],{"id":2},[1,"a"]])",
       R"([{"id":1,"name":"a"},{"id":2,"name":null},{"id":1,"name":"a"}])"},
      {"[NameId]", R"([[1,"a"],{"id":2},7,{"id":"x"}])", "invalid type: integer `7`, expected struct NameId"},
  });
}

TEST(RecordsRead, OneBadIssueFailsTheWholeList) {
  json list = json::array();
  for (int i = 1; i <= 100; ++i) {
    json issue = {{"id", i}, {"subject", "issue " + std::to_string(i)}};
    // Issue 50 sits at index 49, the one repaired in good below.
    if (i == 50) issue.erase("subject");
    list.push_back(issue);
  }
  json good = list;
  good[49]["subject"] = "back";
  EXPECT_EQ(read_as("[Issue]", list), "missing field `subject`");
  auto read = Issue::list_from_json(good);  // the const& form reads a copy
  ASSERT_TRUE(read.ok());
  ASSERT_EQ(read->size(), 100u);
  EXPECT_EQ((*read)[49].subject, "back");
  // If the reading had moved strings out of good, this subject would no longer be there.
  EXPECT_EQ(good[99]["subject"], "issue 100");
}

// Children nest {"children":[ ... ]} `depth` issues deep.
json nested_issues(int depth) {
  // Built from the inside out: for depth 3 the leaf has id 3 and is wrapped by issue 2, then by
  // issue 1. Depth 1 skips the loop and gives the leaf alone.
  json issue = {{"id", depth}, {"subject", "leaf"}};
  for (int d = depth - 1; d >= 1; --d)
    issue = json{{"id", d}, {"subject", "s"}, {"children", {std::move(issue)}}};
  return issue;
}

TEST(RecordsRead, ChildrenDepthIsCapped) {
  // The cap is inclusive: exactly kMaxIssueDepth levels, counting the outermost issue, are still
  // read.
  auto deepest = Issue::from_json(nested_issues(kMaxIssueDepth));
  ASSERT_TRUE(deepest.ok()) << deepest.error();
  const Issue* leaf = &*deepest;
  // Starts at 1 because deepest is itself the first level, leaving kMaxIssueDepth - 1 steps down
  // to the leaf.
  for (int d = 1; d < kMaxIssueDepth; ++d) leaf = &leaf->children->front();
  EXPECT_EQ(leaf->subject, "leaf");
  json written = Issue::to_json(*deepest);
  // Writing has to cope with the full depth as well, and what it writes must read back to an equal
  // record.
  EXPECT_EQ(Issue::from_json(written).value(), *deepest);

  EXPECT_EQ(read_as("Issue", nested_issues(kMaxIssueDepth + 1)), "recursion limit exceeded");
  // A list counts as no level of its own; the cap holds however the reading starts.
  json list = json::array({nested_issues(kMaxIssueDepth)});
  EXPECT_TRUE(Issue::list_from_json(std::move(list)).ok());

  // Hostile depth far past the cap: no crash, one failure text.
  std::string text;
  constexpr int kHostile = 200000;
  // These issues have neither id nor subject, yet the limit is what gets reported: children are
  // read before missing fields are looked for, so the cap is hit on the way down.
  for (int i = 0; i < kHostile; ++i) text += R"({"children":[)";
  for (int i = 0; i < kHostile; ++i) text += "]}";
  json hostile = json::parse(text);
  // Moved and not copied, because copying a json value recurses once per level and 200000 levels
  // could exhaust the stack before the reader is reached.
  EXPECT_EQ(read_as("Issue", std::move(hostile)), "recursion limit exceeded");
  // And the depth count is back to zero afterwards.
  EXPECT_TRUE(Issue::from_json(nested_issues(kMaxIssueDepth)).ok());
}

}  // namespace
}  // namespace tabrivo
