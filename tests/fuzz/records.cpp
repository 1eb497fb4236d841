// Arbitrary bytes as JSON through every record reader and writer. Whatever reads
// must write and read back equal (apart from non-finite hours, written as null).
#include "redmine/records.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "base/json_describe.h"

namespace {

using tabrivo::json;

// Aborts, so libFuzzer reports the input as a crash. Since it does not return, code after a failed
// check may rely on what was checked, such as reading a value once ok() has held.
[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "records fuzz: %s\n", what);
  std::abort();
}

// Non-finite floats are written as null, so they read back absent (or fail, for a
// required float); returns whether the record should then read back equal.
bool settle(tabrivo::Issue& issue) {
  // A NaN is unequal even to itself, so it has to go before records are compared. The hours are
  // optional here, and absent is what the written null reads back as.
  if (issue.estimated_hours && !std::isfinite(*issue.estimated_hours)) issue.estimated_hours.reset();
  if (issue.children) {
    for (auto& child : *issue.children) settle(child);
  }
  return true;
}
// The hours are a plain number with no absent state to fall back to, so false tells the caller
// that no equal record can come back.
bool settle(tabrivo::TimeEntry& entry) { return std::isfinite(entry.hours); }
template <class T>
bool settle(T&) {
  return true;
}

template <class T>
void check_record(const json& value) {
  auto by_copy = T::from_json(value);
  // The && reader may empty its argument, and check_all hands the same value to the next record
  // type, so it gets a copy.
  json owned = value;
  auto by_move = T::from_json(std::move(owned));
  if (by_copy.ok() != by_move.ok()) fail("const& and && readers disagree");
  if (!by_move.ok()) {
    if (by_copy.error() != by_move.error()) fail("const& and && readers fail differently");
    if (by_move.error().empty()) fail("empty failure text");
    return;
  }
  if (!(*by_copy == *by_move)) fail("const& and && readers read differently");

  const json written = T::to_json(*by_move);
  if (!written.is_object()) fail("writer gave no object");
  // The temporary copy selects the && writer and leaves by_move intact for the move into expected
  // below.
  if (T::to_json(T(*by_move)) != written) fail("moving writer differs");
  auto back = T::from_json(written);
  T expected = std::move(by_move).value();
  if (!settle(expected)) {
    if (back.ok()) fail("non-finite hours read back");
    return;
  }
  if (!back.ok()) fail("written record does not read back");
  if (!(*back == expected)) fail("written record reads back different");
  if (T::to_json(*back) != T::to_json(expected)) fail("rewrite differs");
}

template <class T>
void check_list(const json& value) {
  auto read = T::list_from_json(value);
  if (!read.ok()) {
    // A failure on a non-array or an empty array cannot be traced to an element and is accepted as
    // it is.
    if (value.is_array() && !value.empty()) {
      // The list fails with the text of its first failing element.
      for (const json& element : value) {
        auto r = T::from_json(element);
        if (!r.ok()) {
          if (r.error() != read.error()) fail("list failure is not the element's");
          return;
        }
      }
      fail("list failed with every element readable");
    }
    return;
  }
  if (!value.is_array() || read->size() != value.size()) fail("list size differs");
  const json written = T::list_to_json(*read);
  if (!written.is_array() || written.size() != read->size()) fail("list writer size differs");
  std::vector<T> expected = std::move(read).value();
  bool comparable = true;
  for (auto& record : expected) comparable = settle(record) && comparable;
  if (!comparable) return;
  auto back = T::list_from_json(written);
  if (!back.ok() || !(*back == expected)) fail("written list reads back different");
}

void check_all(const json& value) {
  (void)tabrivo::describe_json_value(value);
  (void)tabrivo::read_i32(value);
  check_record<tabrivo::NameId>(value);
  check_record<tabrivo::User>(value);
  check_record<tabrivo::Issue>(value);
  check_record<tabrivo::Journal>(value);
  check_record<tabrivo::Project>(value);
  check_record<tabrivo::TimeEntry>(value);
  check_record<tabrivo::Attachment>(value);
  check_list<tabrivo::NameId>(value);
  check_list<tabrivo::User>(value);
  check_list<tabrivo::Issue>(value);
  check_list<tabrivo::Journal>(value);
  check_list<tabrivo::Project>(value);
  check_list<tabrivo::TimeEntry>(value);
  check_list<tabrivo::Attachment>(value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // With exceptions off, malformed input comes back as a discarded value and ends the run before
  // any reader sees it.
  json value = json::parse(data, data + size, nullptr, /*allow_exceptions=*/false);
  if (value.is_discarded()) return 0;
  check_all(value);
  // Redmine wraps what a command reads in a member ({"issues": [...]}).
  if (value.is_object() || value.is_array()) {
    // Goes one level down: for {"issues": [...]} the object is checked first, then the array
    // inside it, which the list readers can accept. Array elements are visited the same way.
    for (const auto& [key, member] : value.items()) check_all(member);
  }
  return 0;
}
