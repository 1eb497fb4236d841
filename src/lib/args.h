#pragma once
// Taking a command's arguments from its invocation, one key at a time, by kind.
// Every failure is already the full reply text:
// "invalid args `{key}` for command `{command}`: {reason}".
#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "lib/command.h"

namespace tabrivo {

class Args {
 public:
  explicit Args(const Invocation& inv) : inv_(inv) {}

  Result<std::string> text(const char* key) const;
  Result<std::int32_t> i32(const char* key) const;
  Result<std::optional<std::string>> opt_text(const char* key) const;
  Result<std::optional<std::int32_t>> opt_i32(const char* key) const;
  Result<json> value(const char* key) const;  // any value, null included; key must be present
  Result<json> list(const char* key) const;   // a JSON array
  Result<std::vector<std::uint8_t>> bytes(const char* key) const;  // array of 0..255

 private:
  // The member under `key`, or nullptr when there is none; fails for a bytes payload.
  Result<const json*> find(const char* key) const;
  // find(), failing also when the key is absent.
  Result<const json*> require(const char* key) const;
  Error fail(const char* key, const std::string& reason) const;

  const Invocation& inv_;
};

// The one way a command takes its arguments:
//   auto taken = take(call, args.text("url"), args.opt_i32("limit"));
//   if (!taken) return;  // the first failure, in argument order, is already the reply
//   auto [url, limit] = std::move(*taken);
template <class... T>
std::optional<std::tuple<T...>> take(CommandCall& call, Result<T>... args) {
  std::optional<Error> failure;
  auto check = [&failure](auto& r) {
    if (!failure && !r) failure = std::move(r).take_error();
  };
  (check(args), ...);
  if (failure) {
    call.reply(std::move(*failure));
    return std::nullopt;
  }
  return std::tuple<T...>(std::move(args).value()...);
}

}  // namespace tabrivo
