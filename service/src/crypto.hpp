// Secrets: random tokens, SHA-256 digests, scrypt password hashes, constant-time comparison.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>

namespace orvane::service {

// `count` random bytes from the system's strong source, as lower-case hexadecimal.
std::string random_hex(size_t count);
// 32 random bytes in the URL-safe base64 form without padding: the shape of every token.
std::string random_token();
std::string sha256_hex(std::string_view data);
std::string sha256_base64url(std::string_view data);
std::string base64url(std::string_view bytes);
// "\\x" + hex of SHA-256: the bytea literal form a bound parameter takes.
std::string token_digest_param(std::string_view token);

// "scrypt$N$r$p$<salt hex>$<hash hex>"; verification reads the parameters back.
std::string hash_password(std::string_view password);
bool verify_password(std::string_view password, std::string_view stored);

bool equal_constant_time(std::string_view a, std::string_view b);

// How many password derivations (scrypt) run in this process at this moment. The tests hold
// derivations at their start to see how many a burst of requests runs at once; nothing else
// ever holds them.
class DerivationGauge {
 public:
  size_t running() const;
  size_t started() const;  // since the process began
  void hold();
  void release();

  // Around one derivation: counted from entry, and waiting at entry while held.
  void enter();
  void leave();

 private:
  mutable std::mutex mutex_;
  std::condition_variable released_;
  size_t running_ = 0;
  size_t started_ = 0;
  bool held_ = false;
};

DerivationGauge& derivation_gauge();

}  // namespace orvane::service
