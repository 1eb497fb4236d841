// Writing records: every key present, sorted, null for absent, floats widened.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "redmine/records.h"

namespace tabrivo {
namespace {

// Returns the keys in the object's own iteration order, so comparing the result with a literal
// list catches a missing key, an extra key and a wrong order at once.
std::vector<std::string> keys(const json& object) {
  std::vector<std::string> out;
  for (const auto& [key, value] : object.items()) out.push_back(key);
  return out;
}

// Default-constructed records have their optional fields absent, so a writer that skipped absent
// fields would come out short here. Byte order matters around the underscore: it is 0x5F and sorts
// before lowercase letters, which puts is_public ahead of issue_categories.
TEST(RecordsWrite, EveryTypeWritesEveryKeyInByteOrder) {
  using Keys = std::vector<std::string>;
  EXPECT_EQ(keys(NameId::to_json(NameId{})), (Keys{"id", "name"}));
  EXPECT_EQ(keys(User::to_json(User{})), (Keys{"firstname", "id", "lastname", "login", "mail"}));
  EXPECT_EQ(keys(Issue::to_json(Issue{})),
            (Keys{"assigned_to", "attachments", "author",    "category",        "children",   "created_on",
                  "description", "done_ratio",  "due_date",  "estimated_hours", "id",         "journals",
                  "parent",      "priority",    "project",   "spent_hours",     "start_date", "status",
                  "subject",     "tracker",     "updated_on"}));
  EXPECT_EQ(keys(Journal::to_json(Journal{})), (Keys{"created_on", "id", "notes", "user"}));
  EXPECT_EQ(keys(Project::to_json(Project{})),
            (Keys{"created_on", "description", "id", "identifier", "is_public", "issue_categories", "name",
                  "parent", "status", "trackers", "updated_on"}));
  EXPECT_EQ(keys(TimeEntry::to_json(TimeEntry{})),
            (Keys{"activity", "comments", "hours", "id", "issue", "project", "spent_on", "user"}));
  EXPECT_EQ(keys(Attachment::to_json(Attachment{})), (Keys{"content_url", "filename", "filesize", "id"}));
}

TEST(RecordsWrite, AbsentIsNullAndPresentStaysPresent) {
  EXPECT_EQ(NameId::to_json(NameId{3, std::nullopt}).dump(), R"({"id":3,"name":null})");

  // Only id and subject are set, which leaves 19 of the 21 keys to be written as null.
  Issue bare;
  bare.id = 1;
  bare.subject = "s";
  json written = Issue::to_json(bare);
  int nulls = 0;
  // is_null() yields a bool, which adds 0 or 1 to the count.
  for (const auto& [key, value] : written.items()) nulls += value.is_null();
  EXPECT_EQ(written.size(), 21u);
  EXPECT_EQ(nulls, 19);

  Issue with_empty = bare;
  // emplace() makes the optional hold an empty vector. That is different from an absent one and
  // must come out as [] and not null; the empty description below draws the same line for strings.
  with_empty.children.emplace();
  with_empty.description = "";
  with_empty.id = -7;
  json w = Issue::to_json(with_empty);
  EXPECT_EQ(w["children"].dump(), "[]");
  EXPECT_EQ(w["description"].dump(), R"("")");
  EXPECT_EQ(w["id"].dump(), "-7");
  // The dumped text alone does not settle the JSON type, so the integer type is checked as well.
  EXPECT_TRUE(w["id"].is_number_integer());

  // The positional initialiser follows the declaration order of the struct (id, user, notes,
  // created_on), while the output is sorted by key.
  Journal journal{1, NameId{2, "u"}, std::nullopt, "t"};
  EXPECT_EQ(Journal::to_json(journal).dump(),
            R"({"created_on":"t","id":1,"notes":null,"user":{"id":2,"name":"u"}})");

  Project project;
  project.id = 1;
  project.name = "n";
  project.identifier = "i";
  project.is_public = true;
  // A record nested in a list follows the same rule as a top-level one: the second tracker has no
  // name and still writes the key with null.
  project.trackers = std::vector<NameId>{{1, "Bug"}, {2, std::nullopt}};
  EXPECT_EQ(
      Project::to_json(project).dump(),
      R"({"created_on":null,"description":null,"id":1,"identifier":"i","is_public":true,"issue_categories":null,)"
      R"("name":"n","parent":null,"status":null,"trackers":[{"id":1,"name":"Bug"},{"id":2,"name":null}],)"
      R"("updated_on":null})");
  EXPECT_EQ(Project::list_to_json(std::vector<Project>{}).dump(), "[]");
}

// A float is written as the double of exactly the same value, not as the short decimal it was
// typed as. 1.1f is really 1.10000002384..., so the double prints as 1.100000023841858, while
// 0.25f is exact in binary and prints unchanged. Infinities and NaN have no JSON number and become
// null.
TEST(RecordsWrite, FloatsAreWidenedAndNonFiniteIsNull) {
  struct Case {
    float hours;
    const char* written;
  };
  const Case cases[] = {
      {1.1f, "1.100000023841858"},
      {0.1f, "0.10000000149011612"},
      {0.25f, "0.25"},
      {2.5f, "2.5"},
      {7.75f, "7.75"},
      {8.0f, "8.0"},
      {-0.5f, "-0.5"},
      {std::numeric_limits<float>::infinity(), "null"},
      {-std::numeric_limits<float>::infinity(), "null"},
      {std::numeric_limits<float>::quiet_NaN(), "null"},
  };
  for (const auto& c : cases) {
    TimeEntry entry;
    entry.hours = c.hours;
    json w = TimeEntry::to_json(entry);
    EXPECT_EQ(w["hours"].dump(), c.written) << c.hours;
    // Null has no numeric value to read, so the type and exact value are compared only for the
    // finite rows.
    if (!w["hours"].is_null()) {
      EXPECT_TRUE(w["hours"].is_number_float());
      EXPECT_EQ(w["hours"].get<double>(), static_cast<double>(c.hours));
    }
    Issue issue;
    // Both hour fields of an issue go through the same table, so they have to widen in the same
    // way as the hours of a time entry.
    issue.estimated_hours = c.hours;
    EXPECT_EQ(Issue::to_json(issue)["estimated_hours"].dump(), c.written) << c.hours;
    issue.spent_hours = c.hours;
    EXPECT_EQ(Issue::to_json(issue)["spent_hours"].dump(), c.written) << c.hours;
  }
}

// Builds an issue with all 21 fields present, so that a field lost in writing or reading shows up
// as a difference. It mixes in the awkward values: absent names inside present records, an empty
// description, quotes and a non-ASCII letter, inexact floats, and a child whose own children list
// is present but empty.
Issue full_issue() {
  Issue child;
  child.id = 2;
  child.subject = "child";
  child.estimated_hours = 0.1f;
  child.children.emplace();

  Issue issue;
  issue.id = 1;
  issue.project = NameId{1, "Project"};
  issue.tracker = NameId{2, "Bug"};
  issue.status = NameId{3, "New"};
  issue.priority = NameId{4, "High"};
  issue.author = NameId{5, "Ann"};
  issue.assigned_to = NameId{6, std::nullopt};
  issue.subject = "Subject \"quoted\" ñ";
  issue.description = "";
  issue.start_date = "2024-01-01";
  issue.due_date = "2024-02-01";
  issue.done_ratio = 40;
  issue.estimated_hours = 1.1f;
  issue.created_on = "2024-01-01T10:00:00Z";
  issue.updated_on = "2024-01-02T10:00:00Z";
  issue.children = std::vector<Issue>{child};
  issue.journals = std::vector<Journal>{{7, NameId{5, "Ann"}, "note", "2024-01-02T10:00:00Z"}};
  issue.attachments = std::vector<Attachment>{{8, "a.png", "http://h/attachments/download/8/a.png", 463}};
  issue.parent = NameId{9, std::nullopt};
  issue.category = NameId{10, "Infraestructura"};
  issue.spent_hours = 1.5f;
  return issue;
}

TEST(RecordsWrite, WrittenRecordsReadBackEqual) {
  const Issue issue = full_issue();
  // Equality holds only if the widened double narrows back to the same float, as with 1.1f here.
  EXPECT_EQ(Issue::from_json(Issue::to_json(issue)).value(), issue);
  // The default Issue next to the full one checks that null reads back as absent.
  EXPECT_EQ(Issue::list_from_json(Issue::list_to_json(std::vector<Issue>{issue, Issue{}})).value(),
            (std::vector<Issue>{issue, Issue{}}));

  TimeEntry entry{1,  NameId{1, "P"}, NameId{2, std::nullopt}, NameId{3, "U"}, NameId{4, "Dev"}, 1.1f, "c",
                  "d"};
  EXPECT_EQ(TimeEntry::from_json(TimeEntry::to_json(entry)).value(), entry);
  // Infinity is written as null, and hours is a required number when reading, so this is a value
  // that can be written but not read back.
  entry.hours = std::numeric_limits<float>::infinity();
  EXPECT_EQ(TimeEntry::from_json(TimeEntry::to_json(entry)).error(), "invalid type: null, expected f32");

  // An absent name and an empty one sit side by side and must stay distinct through the round
  // trip.
  User user{-1, "login", std::nullopt, "", "m@x"};
  EXPECT_EQ(User::from_json(User::to_json(user)).value(), user);
}

TEST(RecordsWrite, MovingWriterMatchesCopyingWriter) {
  Issue issue = full_issue();
  // The expected value has to be made before the move, because afterwards the strings and vectors
  // of the issue may have been emptied.
  const json copied = Issue::to_json(issue);
  EXPECT_EQ(Issue::to_json(std::move(issue)), copied);

  std::vector<Issue> list{full_issue(), full_issue()};
  const json copied_list = Issue::list_to_json(list);
  EXPECT_EQ(Issue::list_to_json(std::move(list)), copied_list);
}

}  // namespace
}  // namespace tabrivo
