/*
 * Takes single arguments out of a command's JSON payload and turns them into C++ values. The
 * readers look a key up with find or require, which give a pointer into the payload, then check
 * the JSON kind and copy the value out. Failed lookups are passed on as they are, other faults get
 * key and command name from fail. The invocation is held by reference, so it must outlive the
 * reader and keep its payload in place.
 */
#include "lib/args.h"

#include "base/json_describe.h"

namespace tabrivo {

Error Args::fail(const char* key, const std::string& reason) const {
  return make_error("invalid args `" + std::string(key) + "` for command `" + inv_.cmd + "`: " + reason);
}

Result<const json*> Args::find(const char* key) const {
  const json* obj = std::get_if<json>(&inv_.payload);
  if (obj == nullptr) {
    return fail(key, "command " + inv_.cmd + " expected a value for key " + key +
                         " but the IPC call used a bytes payload");
  }
  // JSON that is no object, such as null or an array, counts as holding no keys: the optional
  // readers then give nullopt and the required ones report a missing key.
  if (!obj->is_object()) return static_cast<const json*>(nullptr);
  auto it = obj->find(key);
  return it == obj->end() ? nullptr : &*it;
}

Result<const json*> Args::require(const char* key) const {
  auto v = find(key);
  // A failed lookup is tested first, so a bytes payload keeps its own reason and the error is
  // never dereferenced.
  if (v.ok() && *v == nullptr) return fail(key, "command " + inv_.cmd + " missing required key " + key);
  return v;
}

Result<std::string> Args::text(const char* key) const {
  auto v = require(key);
  if (!v) return std::move(v).take_error();
  if (!(*v)->is_string()) return fail(key, invalid_type(**v, "a string").text);
  return (*v)->get<std::string>();
}

Result<std::int32_t> Args::i32(const char* key) const {
  auto v = require(key);
  if (!v) return std::move(v).take_error();
  auto n = read_i32(**v);
  if (!n) return fail(key, n.error());
  return *n;
}

Result<std::optional<std::string>> Args::opt_text(const char* key) const {
  auto v = find(key);
  if (!v) return std::move(v).take_error();
  // An absent key and an explicit null both mean "not given"; text() would refuse the null as a
  // wrong type.
  if (*v == nullptr || (*v)->is_null()) return std::optional<std::string>();
  if (!(*v)->is_string()) return fail(key, invalid_type(**v, "a string").text);
  return std::optional<std::string>((*v)->get<std::string>());
}

Result<std::optional<std::int32_t>> Args::opt_i32(const char* key) const {
  auto v = find(key);
  if (!v) return std::move(v).take_error();
  if (*v == nullptr || (*v)->is_null()) return std::optional<std::int32_t>();
  auto n = read_i32(**v);
  if (!n) return fail(key, n.error());
  return std::optional<std::int32_t>(*n);
}

Result<json> Args::value(const char* key) const {
  auto v = require(key);
  if (!v) return std::move(v).take_error();
  return **v;
}

Result<json> Args::list(const char* key) const {
  auto v = require(key);
  if (!v) return std::move(v).take_error();
  if (!(*v)->is_array()) return fail(key, invalid_type(**v, "a sequence").text);
  return **v;
}

Result<std::vector<std::uint8_t>> Args::bytes(const char* key) const {
  auto v = require(key);
  if (!v) return std::move(v).take_error();
  const json& arr = **v;
  if (!arr.is_array()) return fail(key, invalid_type(arr, "a sequence").text);
  std::vector<std::uint8_t> out;
  out.reserve(arr.size());
  for (const json& e : arr) {
    // True for signed and unsigned integers alike; a float is refused even when whole, so 1.0
    // fails where 1 passes.
    if (!e.is_number_integer()) return fail(key, invalid_type(e, "u8").text);
    // Unsigned and signed integers are held apart; either may be out of range.
    const bool in_range = e.is_number_unsigned() ? e.get<std::uint64_t>() <= 255
                                                 : e.get<std::int64_t>() >= 0 && e.get<std::int64_t>() <= 255;
    if (!in_range) return fail(key, "invalid value: " + describe_json_value(e) + ", expected u8");
    // The value is known to be 0..255 here, so reading an unsigned one as signed loses nothing.
    out.push_back(static_cast<std::uint8_t>(e.get<std::int64_t>()));
  }
  return out;
}

}  // namespace tabrivo
