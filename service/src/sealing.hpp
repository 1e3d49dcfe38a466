// Sealing secrets the service must keep but never show (the accounts' own AI provider keys):
// AES-256-GCM under the server's seal key (--seal-key FILE), bound to what the secret belongs
// to, so a sealed value copied onto another account's row does not open there.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "outcome.hpp"

namespace orvane::service {

inline constexpr size_t kSealKeyBytes = 32;

// The key in a seal-key file: 64 hexadecimal digits, white space around them allowed. The
// refusal names the file, never what it holds.
Outcome<std::string> read_seal_key(const std::string& path);

// version byte 1, a fresh 12-byte nonce, the ciphertext and the 16-byte tag.
std::string seal_secret(std::string_view key, std::string_view secret, std::string_view bound_to);
// The secret, or nothing when the value was changed, sealed under another key or bound to
// something else.
std::optional<std::string> open_sealed(std::string_view key, std::string_view sealed,
                                       std::string_view bound_to);

}  // namespace orvane::service
