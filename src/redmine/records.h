#pragma once
// The seven Redmine record types, read from Redmine's JSON replies and written
// back to the front-end.
//
// Reading takes a JSON object by key or a JSON array by position (the two forms
// mix freely at any depth) and fails with one text, e.g. "missing field `id`",
// "invalid type: null, expected a string", "invalid length 1, expected struct
// NameId with 2 elements". Members a type does not name are dropped unread.
// Writing cannot fail: every key is written (null for an absent value), floats as
// the double of the same value, non-finite floats as null.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"

namespace tabrivo {

using json = nlohmann::json;

// Children nested deeper than this many issues are refused with
// "recursion limit exceeded" rather than risking the stack.
inline constexpr int kMaxIssueDepth = 128;

// The four operations every record type has. `from_json` / `list_from_json` consume
// an rvalue (strings are moved out of it); the const& forms read a copy.
#define TABRIVO_RECORD_OPERATIONS(T)                               \
  static Result<T> from_json(json&& value);                        \
  static Result<T> from_json(const json& value);                   \
  static Result<std::vector<T>> list_from_json(json&& value);      \
  static Result<std::vector<T>> list_from_json(const json& value); \
  static json to_json(const T& record);                            \
  static json to_json(T&& record);                                 \
  static json list_to_json(const std::vector<T>& records);         \
  static json list_to_json(std::vector<T>&& records);              \
  bool operator==(const T&) const = default

struct NameId {
  std::int32_t id = 0;
  std::optional<std::string> name;

  TABRIVO_RECORD_OPERATIONS(NameId);
};

struct User {
  std::int32_t id = 0;
  std::optional<std::string> login;
  std::optional<std::string> firstname;
  std::optional<std::string> lastname;
  std::optional<std::string> mail;

  TABRIVO_RECORD_OPERATIONS(User);
};

struct Journal {
  std::int32_t id = 0;
  NameId user;
  std::optional<std::string> notes;
  std::string created_on;

  TABRIVO_RECORD_OPERATIONS(Journal);
};

struct Attachment {
  std::int32_t id = 0;
  std::string filename;
  std::string content_url;
  std::optional<std::int32_t> filesize;

  TABRIVO_RECORD_OPERATIONS(Attachment);
};

struct Issue {
  std::int32_t id = 0;
  std::optional<NameId> project;
  std::optional<NameId> tracker;
  std::optional<NameId> status;
  std::optional<NameId> priority;
  std::optional<NameId> author;
  std::optional<NameId> assigned_to;
  std::string subject;
  std::optional<std::string> description;
  std::optional<std::string> start_date;
  std::optional<std::string> due_date;
  std::optional<std::int32_t> done_ratio;
  std::optional<float> estimated_hours;
  std::optional<std::string> created_on;
  std::optional<std::string> updated_on;
  std::optional<std::vector<Issue>> children;
  std::optional<std::vector<Journal>> journals;
  std::optional<std::vector<Attachment>> attachments;
  std::optional<NameId> parent;
  std::optional<NameId> category;
  std::optional<float> spent_hours;

  TABRIVO_RECORD_OPERATIONS(Issue);
};

struct Project {
  std::int32_t id = 0;
  std::string name;
  std::string identifier;
  std::optional<std::string> description;
  std::optional<std::int32_t> status;
  std::optional<bool> is_public;
  std::optional<NameId> parent;
  std::optional<std::vector<NameId>> trackers;
  std::optional<std::vector<NameId>> issue_categories;
  std::optional<std::string> created_on;
  std::optional<std::string> updated_on;

  TABRIVO_RECORD_OPERATIONS(Project);
};

struct TimeEntry {
  std::int32_t id = 0;
  NameId project;
  std::optional<NameId> issue;
  NameId user;
  NameId activity;
  float hours = 0;
  std::optional<std::string> comments;
  std::string spent_on;

  TABRIVO_RECORD_OPERATIONS(TimeEntry);
};

#undef TABRIVO_RECORD_OPERATIONS

}  // namespace tabrivo
