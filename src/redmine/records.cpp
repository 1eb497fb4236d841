/*
 * Converts between JSON values and record structs through one compile-time table per type. An
 * entry of Schema<T>::fields is built from a member pointer, which yields the JSON key, whether it
 * is required, and the functions that read, copy out and move out that member. The public
 * functions defined at the end enter through read_record, read_list, write_record and write_list.
 * These walk the table, call read_value or write_value for a member, and come back round for
 * nested records and lists. Reading moves strings out of the JSON it is given. The only mutable
 * shared state is a per-thread count of nested issues.
 */
#include "redmine/records.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string_view>
#include <type_traits>
#include <utility>

#include "base/json_describe.h"

namespace tabrivo {
namespace {

// One field of a record type: its key, whether a record must have it, and how its
// value is read and written. Kind and optionality come from the member's type.
template <class T>
struct Field {
  // Views the string literal made by TABRIVO_FIELD, so it stays valid for the whole run.
  std::string_view name;
  bool required;
  // Takes the value as non-const because strings are moved out of it.
  Status (*read)(T&, json&);
  json (*copy_out)(const T&);
  // Leaves the member in its moved-from state, so the record is spent afterwards.
  json (*move_out)(T&);
};

template <class T>
struct Schema;  // per type: `what` (the type's name in failures) and `fields` (declaration order)

// Declared ahead because the calls form a circle: read_value needs read_record for a nested
// record, and read_record reaches read_value through the field table. The writers are tied
// together in the same way.
template <class T>
Result<T> read_record(json& value);
template <class T>
Result<std::vector<T>> read_list(json& value);
// T can't be deduced through conditional_t, so callers spell out both template arguments.
template <bool Move, class T>
json write_record(std::conditional_t<Move, T&, const T&> record);
template <bool Move, class T>
json write_list(std::conditional_t<Move, std::vector<T>&, const std::vector<T>&> records);

// ---- Reading one value by the kind of its field.

Status read_value(json& j, std::int32_t& out) {
  Result<std::int32_t> r = read_i32(j);
  if (!r) return std::move(r).take_error();
  out = *r;
  return ok_status();
}

// The nearest 32-bit float (ties to even); past the largest float plus half a unit
// in the last place the nearest is infinite. Casting such a double is undefined.
float narrow_to_f32(double d) {
  constexpr double kLargest = std::numeric_limits<float>::max();
  constexpr double kOverflow = 0x1.ffffffp127;  // 2^128 - 2^103
  const double mag = std::fabs(d);
  // Handled before the cast, which is defined only for values within float's range. From the
  // largest float, 2^128 - 2^104, up to but not including kOverflow the result is the largest
  // float. kOverflow itself is a tie that goes to infinity, hence >=. A NaN fails both comparisons
  // and passes through the cast as NaN.
  if (mag > kLargest) {
    const float f =
        mag >= kOverflow ? std::numeric_limits<float>::infinity() : std::numeric_limits<float>::max();
    return d < 0 ? -f : f;
  }
  return static_cast<float>(d);
}

// Integers are cast straight to float so that they are rounded once; going through double could
// round a large 64-bit value twice. 16777217 (2^24 + 1) has no exact float and becomes 16777216
// under the usual ties-to-even rounding.
Status read_value(json& j, float& out) {
  switch (j.type()) {
    case json::value_t::number_unsigned:
      out = static_cast<float>(j.get_ref<const std::uint64_t&>());
      return ok_status();
    case json::value_t::number_integer:
      out = static_cast<float>(j.get_ref<const std::int64_t&>());
      return ok_status();
    case json::value_t::number_float:
      out = narrow_to_f32(j.get_ref<const double&>());
      return ok_status();
    default:
      return invalid_type(j, "f32");
  }
}

// Numbers and strings are refused: neither 1 nor "true" counts as a boolean.
Status read_value(json& j, bool& out) {
  if (!j.is_boolean()) return invalid_type(j, "a boolean");
  out = j.get_ref<const bool&>();
  return ok_status();
}

Status read_value(json& j, std::string& out) {
  if (!j.is_string()) return invalid_type(j, "a string");
  // Steals the text and leaves the JSON string with unspecified contents. A read that fails later
  // on does not put it back.
  out = std::move(j.get_ref<std::string&>());
  return ok_status();
}

Status read_value(json& j, NameId& out) {
  Result<NameId> r = read_record<NameId>(j);
  if (!r) return std::move(r).take_error();
  out = std::move(r).value();
  return ok_status();
}

template <class T>
Status read_value(json& j, std::vector<T>& out) {
  Result<std::vector<T>> r = read_list<T>(j);
  if (!r) return std::move(r).take_error();
  out = std::move(r).value();
  return ok_status();
}

// An optional field takes null as absent.
template <class V>
Status read_value(json& j, std::optional<V>& out) {
  // Leaves `out` as it was, which is empty in the freshly built record. A required field has no
  // such overload, so null there is a type error.
  if (j.is_null()) return ok_status();
  // Read into a local first, so a failed read leaves `out` untouched. The overload for V must be
  // declared above this template: argument-dependent lookup would not find one for std::string or
  // a plain number.
  V v{};
  Status s = read_value(j, v);
  if (s) out = std::move(v);
  return s;
}

// ---- Writing one value.

json write_value(std::int32_t v) { return v; }
json write_value(bool v) { return v; }
// Widening to double is exact but shows the float's own error: 0.1f is written as
// 0.10000000149011612.
json write_value(float v) { return std::isfinite(v) ? json(static_cast<double>(v)) : json(nullptr); }
json write_value(const std::string& v) { return v; }
json write_value(std::string&& v) { return std::move(v); }
json write_value(const NameId& v) { return write_record<false, NameId>(v); }
// `v` has a name and is therefore an lvalue, which is what lets it bind to the T& of the moving
// write_record.
json write_value(NameId&& v) { return write_record<true, NameId>(v); }

template <class T>
json write_value(const std::vector<T>& v) {
  return write_list<false, T>(v);
}
template <class T>
json write_value(std::vector<T>&& v) {
  return write_list<true, T>(v);
}
// As with reading, the overloads for each V have to be declared before this template.
template <class V>
json write_value(const std::optional<V>& v) {
  return v ? write_value(*v) : json(nullptr);
}
template <class V>
json write_value(std::optional<V>&& v) {
  return v ? write_value(std::move(*v)) : json(nullptr);
}

// ---- Field tables.

template <class M>
struct MemberOf;
// Splits a member pointer type into its two halves: for &Issue::subject, Record is Issue and Value
// is std::string.
template <class R, class V>
struct MemberOf<V R::*> {
  using Record = R;
  using Value = V;
};

// Decides which fields are required: a member declared as std::optional may be missing from a JSON
// object, any other may not.
template <class V>
inline constexpr bool kIsOptional = false;
template <class V>
inline constexpr bool kIsOptional<std::optional<V>> = true;

// Member is a template argument, so the lambdas below need no capture. That lets them convert to
// plain function pointers and keeps the whole table constexpr.
template <auto Member>
constexpr Field<typename MemberOf<decltype(Member)>::Record> field(std::string_view name) {
  using R = typename MemberOf<decltype(Member)>::Record;
  using V = typename MemberOf<decltype(Member)>::Value;
  return {name, !kIsOptional<V>, [](R& r, json& j) { return read_value(j, r.*Member); },
          [](const R& r) { return write_value(r.*Member); },
          [](R& r) { return write_value(std::move(r.*Member)); }};
}

// A field's JSON key is its member's name.
#define TABRIVO_FIELD(T, member) field<&T::member>(#member)

// The order of entries is a format of its own, the layout of the array form: [5,"Bug"] gives id 5
// and name "Bug". Reordering a table changes which element lands in which member, and also which
// missing field is reported first.
template <>
struct Schema<NameId> {
  static constexpr std::string_view what = "struct NameId";
  static constexpr std::array fields{TABRIVO_FIELD(NameId, id), TABRIVO_FIELD(NameId, name)};
};

template <>
struct Schema<User> {
  static constexpr std::string_view what = "struct User";
  static constexpr std::array fields{TABRIVO_FIELD(User, id), TABRIVO_FIELD(User, login),
                                     TABRIVO_FIELD(User, firstname), TABRIVO_FIELD(User, lastname),
                                     TABRIVO_FIELD(User, mail)};
};

template <>
struct Schema<Journal> {
  static constexpr std::string_view what = "struct Journal";
  static constexpr std::array fields{TABRIVO_FIELD(Journal, id), TABRIVO_FIELD(Journal, user),
                                     TABRIVO_FIELD(Journal, notes), TABRIVO_FIELD(Journal, created_on)};
};

template <>
struct Schema<Attachment> {
  static constexpr std::string_view what = "struct Attachment";
  static constexpr std::array fields{TABRIVO_FIELD(Attachment, id), TABRIVO_FIELD(Attachment, filename),
                                     TABRIVO_FIELD(Attachment, content_url),
                                     TABRIVO_FIELD(Attachment, filesize)};
};

// Only id and subject are required in the object form; the array form needs all 21 elements, with
// null for the absent ones. `children` holds further issues, which makes this the one record type
// that can contain itself.
template <>
struct Schema<Issue> {
  static constexpr std::string_view what = "struct Issue";
  static constexpr std::array fields{
      TABRIVO_FIELD(Issue, id),
      TABRIVO_FIELD(Issue, project),
      TABRIVO_FIELD(Issue, tracker),
      TABRIVO_FIELD(Issue, status),
      TABRIVO_FIELD(Issue, priority),
      TABRIVO_FIELD(Issue, author),
      TABRIVO_FIELD(Issue, assigned_to),
      TABRIVO_FIELD(Issue, subject),
      TABRIVO_FIELD(Issue, description),
      TABRIVO_FIELD(Issue, start_date),
      TABRIVO_FIELD(Issue, due_date),
      TABRIVO_FIELD(Issue, done_ratio),
      TABRIVO_FIELD(Issue, estimated_hours),
      TABRIVO_FIELD(Issue, created_on),
      TABRIVO_FIELD(Issue, updated_on),
      TABRIVO_FIELD(Issue, children),
      TABRIVO_FIELD(Issue, journals),
      TABRIVO_FIELD(Issue, attachments),
      TABRIVO_FIELD(Issue, parent),
      TABRIVO_FIELD(Issue, category),
      TABRIVO_FIELD(Issue, spent_hours),
  };
};

template <>
struct Schema<Project> {
  static constexpr std::string_view what = "struct Project";
  static constexpr std::array fields{
      TABRIVO_FIELD(Project, id),
      TABRIVO_FIELD(Project, name),
      TABRIVO_FIELD(Project, identifier),
      TABRIVO_FIELD(Project, description),
      TABRIVO_FIELD(Project, status),
      TABRIVO_FIELD(Project, is_public),
      TABRIVO_FIELD(Project, parent),
      TABRIVO_FIELD(Project, trackers),
      TABRIVO_FIELD(Project, issue_categories),
      TABRIVO_FIELD(Project, created_on),
      TABRIVO_FIELD(Project, updated_on),
  };
};

// Here project, user and activity are plain NameId members, so an entry lacking one of them is
// refused, while `issue` may be absent.
template <>
struct Schema<TimeEntry> {
  static constexpr std::string_view what = "struct TimeEntry";
  static constexpr std::array fields{
      TABRIVO_FIELD(TimeEntry, id),       TABRIVO_FIELD(TimeEntry, project),  TABRIVO_FIELD(TimeEntry, issue),
      TABRIVO_FIELD(TimeEntry, user),     TABRIVO_FIELD(TimeEntry, activity), TABRIVO_FIELD(TimeEntry, hours),
      TABRIVO_FIELD(TimeEntry, comments), TABRIVO_FIELD(TimeEntry, spent_on),
  };
};

#undef TABRIVO_FIELD

// Field positions in ascending byte order of their keys: the order of a JSON
// object's members, so an object is matched against its fields in one merge pass
// and written by appending at the end of the map.
template <class T>
constexpr auto order_by_name() {
  constexpr auto& fields = Schema<T>::fields;
  static_assert(fields.size() <= 32, "the seen-set is one 32-bit word");
  std::array<std::uint8_t, fields.size()> order{};
  // Insertion sort of positions, run at compile time. User declares id, login, firstname,
  // lastname, mail and gets {2, 0, 3, 1, 4}: firstname, id, lastname, login, mail.
  for (std::size_t i = 0; i < order.size(); ++i) {
    std::size_t j = i;
    for (; j > 0 && fields[i].name < fields[order[j - 1]].name; --j) order[j] = order[j - 1];
    order[j] = static_cast<std::uint8_t>(i);
  }
  return order;
}
template <class T>
inline constexpr auto kByName = order_by_name<T>();

// ---- Reading records and lists.

Error length_error(std::size_t n, std::string_view expected) {
  return Error{"invalid length " + std::to_string(n) + ", expected " + std::string(expected)};
}

// Merges two sorted sequences, the object's keys and the field names. For a User read from
// {"id":7,"mail":"x","zzz":1}, "id" steps over firstname and matches, "mail" steps over lastname
// and login and matches, and "zzz" finds no field left and ends the loop. Values are read in key
// order, so with several bad values the first by key is reported, and before any missing field.
template <class T>
Result<T> read_object(json::object_t& object) {
  constexpr auto& fields = Schema<T>::fields;
  T record{};
  // Bit i stands for the field at declaration position i, not for its place in the sorted order.
  std::uint32_t seen = 0;
  std::size_t next = 0;  // into kByName<T>
  for (auto& [key, value] : object) {
    while (next < fields.size() && fields[kByName<T>[next]].name < key) ++next;
    if (next == fields.size()) break;  // every later key sorts after every field name
    const std::size_t index = kByName<T>[next];
    // An unknown key. `next` stays put because the field it points at may still match a later key.
    if (fields[index].name != key) continue;
    Status s = fields[index].read(record, value);
    if (!s) return std::move(s).take_error();
    seen |= std::uint32_t{1} << index;
    ++next;
  }
  // Runs in declaration order, so of several missing fields the one declared first is named.
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (fields[i].required && !(seen & (std::uint32_t{1} << i))) {
      return Error{"missing field `" + std::string(fields[i].name) + "`"};
    }
  }
  return record;
}

// Every position must be present, optional or not: [5] is no valid NameId, but [5,null] is.
template <class T>
Result<T> read_array(json::array_t& values) {
  constexpr auto& fields = Schema<T>::fields;
  T record{};
  for (std::size_t i = 0; i < fields.size(); ++i) {
    // Checked element by element rather than up front, so a bad value is reported ahead of a short
    // array: [null] fails as a NameId on the type of id, not on the length.
    if (i == values.size()) {
      return length_error(values.size(), std::string(Schema<T>::what) + " with " +
                                             std::to_string(fields.size()) + " elements");
    }
    Status s = fields[i].read(record, values[i]);
    if (!s) return std::move(s).take_error();
  }
  // Surplus elements are refused, unlike unknown keys in an object: [5,"Bug",1] read as a NameId
  // fails with "invalid length 3, expected fewer elements in array".
  if (values.size() > fields.size()) return length_error(values.size(), "fewer elements in array");
  return record;
}

// Number of issues being read on this thread, one inside the other. It lives outside the call
// chain because the read functions in the field table have no parameter to pass a depth through.
thread_local int t_issue_depth = 0;

// Counts in the constructor and out in the destructor, so early returns on errors restore the
// count too. A copy would count out twice, hence the deleted copy operations.
struct IssueDepth {
  IssueDepth() { ++t_issue_depth; }
  ~IssueDepth() { --t_issue_depth; }
  IssueDepth(const IssueDepth&) = delete;
  IssueDepth& operator=(const IssueDepth&) = delete;
};

// Chooses the object or array form from the value's own type, afresh at each nesting level.
template <class T>
Result<T> read_record(json& value) {
  if constexpr (std::is_same_v<T, Issue>) {
    // Must stay alive across the reads below, since nested children are counted while it exists.
    // The outermost issue counts as 1, so with a limit of 128 the 129th level is refused.
    IssueDepth depth;
    if (t_issue_depth > kMaxIssueDepth) return Error{"recursion limit exceeded"};
    if (value.is_object()) return read_object<T>(value.get_ref<json::object_t&>());
    if (value.is_array()) return read_array<T>(value.get_ref<json::array_t&>());
  } else {
    if (value.is_object()) return read_object<T>(value.get_ref<json::object_t&>());
    if (value.is_array()) return read_array<T>(value.get_ref<json::array_t&>());
  }
  return invalid_type(value, Schema<T>::what);
}

// Room reserved up front is capped so that a huge array of junk costs no more
// than its own size before its first element fails.
constexpr std::size_t kMaxReserve = 1024;

// An empty array gives an empty vector, which an optional member keeps distinct from an absent
// list. The first element that fails discards the whole list.
template <class T>
Result<std::vector<T>> read_list(json& value) {
  if (!value.is_array()) return invalid_type(value, "a sequence");
  auto& elements = value.get_ref<json::array_t&>();
  std::vector<T> out;
  out.reserve(std::min(elements.size(), kMaxReserve));
  for (json& element : elements) {
    Result<T> r = read_record<T>(element);
    if (!r) return std::move(r).take_error();
    out.push_back(std::move(r).value());
  }
  return out;
}

// ---- Writing records and lists.

template <bool Move, class T>
json write_record(std::conditional_t<Move, T&, const T&> record) {
  constexpr auto& fields = Schema<T>::fields;
  json out(json::value_t::object);
  auto& object = out.get_ref<json::object_t&>();
  // Going by kByName makes each key greater than those already in the map, so the end() hint is
  // right and no insertion has to search the tree.
  for (std::size_t index : kByName<T>) {
    const Field<T>& f = fields[index];
    if constexpr (Move) {
      object.emplace_hint(object.end(), f.name, f.move_out(record));
    } else {
      object.emplace_hint(object.end(), f.name, f.copy_out(record));
    }
  }
  return out;
}

// A moving write leaves `records` at its old size, with the strings inside its elements moved
// from.
template <bool Move, class T>
json write_list(std::conditional_t<Move, std::vector<T>&, const std::vector<T>&> records) {
  json out(json::value_t::array);
  auto& array = out.get_ref<json::array_t&>();
  array.reserve(records.size());
  for (auto& record : records) array.push_back(write_record<Move, T>(record));
  return out;
}

}  // namespace

// Defines the functions declared in the header on top of the file-local templates. The const&
// readers copy the whole value first because read_record and read_list take strings out of what
// they are given; the && readers work on the caller's value directly, which may be left half
// emptied on failure.
#define TABRIVO_DEFINE_RECORD_OPERATIONS(T)                                                     \
  Result<T> T::from_json(json&& value) { return read_record<T>(value); }                        \
  Result<T> T::from_json(const json& value) {                                                   \
    json copy = value;                                                                          \
    return read_record<T>(copy);                                                                \
  }                                                                                             \
  Result<std::vector<T>> T::list_from_json(json&& value) { return read_list<T>(value); }        \
  Result<std::vector<T>> T::list_from_json(const json& value) {                                 \
    json copy = value;                                                                          \
    return read_list<T>(copy);                                                                  \
  }                                                                                             \
  json T::to_json(const T& record) { return write_record<false, T>(record); }                   \
  json T::to_json(T&& record) { return write_record<true, T>(record); }                         \
  json T::list_to_json(const std::vector<T>& records) { return write_list<false, T>(records); } \
  json T::list_to_json(std::vector<T>&& records) { return write_list<true, T>(records); }

// A further record type needs its struct, a Schema specialization and a line here.
TABRIVO_DEFINE_RECORD_OPERATIONS(NameId)
TABRIVO_DEFINE_RECORD_OPERATIONS(User)
TABRIVO_DEFINE_RECORD_OPERATIONS(Journal)
TABRIVO_DEFINE_RECORD_OPERATIONS(Attachment)
TABRIVO_DEFINE_RECORD_OPERATIONS(Issue)
TABRIVO_DEFINE_RECORD_OPERATIONS(Project)
TABRIVO_DEFINE_RECORD_OPERATIONS(TimeEntry)

#undef TABRIVO_DEFINE_RECORD_OPERATIONS

}  // namespace tabrivo
