// The one procedure argument the server changes before any statement sees it: the AI provider
// key of store_byok_key, sealed under the server's seal key and bound to the account and the
// provider. The procedure receives {"sealed": <hex>, "hint": <its last 4 characters>} in
// place of the key's text, so the text reaches no statement, table or log.
#pragma once

#include <boost/json.hpp>
#include <string>

#include "outcome.hpp"

namespace orvane::service {

inline constexpr const char* kSealedKeyProcedure = "store_byok_key";
inline constexpr const char* kSealedKeyArgument = "p_key";
inline constexpr size_t kMinProviderKey = 16;
inline constexpr size_t kMaxProviderKey = 512;
inline constexpr size_t kKeyHintLength = 4;

// `args` with its `p_key` sealed (when it has one). Refuses a key that is not 16 to 512
// visible ASCII characters once trimmed; the refusal never repeats the key.
Outcome<boost::json::object> with_sealed_key(const std::string& seal_key,
                                             const std::string& user_id, boost::json::object args);

// What a sealed provider key is bound to: its account and its provider.
std::string provider_key_binding(const std::string& user_id, const std::string& provider);

}  // namespace orvane::service
