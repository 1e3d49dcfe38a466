/*
 * Swaps the provider key in a procedure's arguments for a sealed envelope before any statement
 * sees it. The key is trimmed and checked, then sealed under the server key with a binding built
 * from the account and the provider name, and stored back as hex with a short hint of its last
 * characters.
 */
#include "byok_sealing.hpp"

#include "sealing.hpp"
#include "text.hpp"

namespace orvane::service {

namespace json = boost::json;

namespace {

constexpr const char* kNotAKey = "p_key must be an API key of 16 to 512 visible characters";

bool visible_ascii(std::string_view text) {
  for (unsigned char c : text) {
    if (c < 0x21 || c > 0x7e) return false;
  }
  return true;
}

}  // namespace

std::string provider_key_binding(const std::string& user_id, const std::string& provider) {
  return "orvane-byok-v1:" + user_id + ":" + provider;
}

Outcome<json::object> with_sealed_key(const std::string& seal_key, const std::string& user_id,
                                      json::object args) {
  auto* given = args.if_contains(kSealedKeyArgument);
  // An absent key is passed through unchanged.
  if (!given) return args;  // the call is then refused as missing an argument
  if (!given->is_string()) return api_error(400, "22023", kNotAKey);
  std::string_view text = given->as_string();
  // Trimming spaces, tabs and line breaks from both ends; text made only of these leaves an empty
  // key, which the length check refuses.
  size_t start = text.find_first_not_of(" \t\r\n");
  size_t end = text.find_last_not_of(" \t\r\n");
  std::string_view key =
      start == std::string_view::npos ? std::string_view() : text.substr(start, end - start + 1);
  if (key.size() < kMinProviderKey || key.size() > kMaxProviderKey || !visible_ascii(key)) {
    return api_error(400, "22023", kNotAKey);
  }
  std::string provider;
  // A missing or non-string provider gives an empty provider in the binding.
  if (const auto* named = args.if_contains("p_provider"); named && named->is_string()) {
    provider = std::string(named->as_string());
  }
  std::string sealed = seal_secret(seal_key, key, provider_key_binding(user_id, provider));
  // The key has at least 16 characters here, so taking the last 4 for the hint never runs past its
  // start.
  json::object envelope{{"sealed", hex_lower(sealed)},
                        {"hint", std::string(key.substr(key.size() - kKeyHintLength))}};
  *given = std::move(envelope);
  return args;
}

}  // namespace orvane::service
