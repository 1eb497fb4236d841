#pragma once
// Protecting secrets for the current user: bytes are sealed with libsodium's
// secretbox under a per-user 32-byte master key.
//
// Where the master key lives:
//   - in the Secret Service (libsecret) when one answers on the session bus;
//   - otherwise in "$XDG_CONFIG_HOME/tabrivo/master.key" (default ~/.config),
//     a file of 32 bytes readable only by the user, in a folder only the user
//     may enter. Never in the data folder, next to what it protects.
// A key once created is the one used from then on: the file, once present, is
// always preferred, and a key placed in the Secret Service leaves the marker file
// "master.key.secret-service" beside it, so that a later session without a
// Secret Service fails clearly instead of making a second key.
//
// TABRIVO_KEYRING=file forces the file backend (tests; machines whose Secret
// Service must not be touched).
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"

namespace tabrivo::keyring {

// The name of this scheme, as it marks a stored protected value.
inline constexpr std::string_view kScheme = "sodium";

// Seals `plain` (random nonce, then the secretbox): creates the master key
// when there is none yet. Fails when the master key cannot be had.
Result<std::string> protect(std::string_view plain);

// Opens what protect() sealed. Never creates a master key: fails when there
// is none, when it cannot be read, or when the bytes were not sealed with it.
Result<std::string> unprotect(std::string_view sealed);

// Standard Base64 (RFC 4648 alphabet, with padding), the text form of sealed bytes.
std::string to_base64(std::string_view bytes);
// Strict: the whole text must be padded Base64; nullopt otherwise.
std::optional<std::string> from_base64(std::string_view text);

}  // namespace tabrivo::keyring
