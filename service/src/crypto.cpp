/*
 * Makes and checks secrets with OpenSSL: random bytes shown as hex or unpadded base64url, SHA-256
 * digests, and scrypt password hashes stored as a dollar-separated record that names its own cost
 * parameters. Hashing and verifying both go through one private scrypt wrapper. That wrapper
 * brackets each derivation with the process-wide DerivationGauge, so the gauge's counts and its
 * hold cover each password hash. The gauge keeps its counters and hold flag under one mutex; enter
 * waits on a condition variable until release clears the flag, and each enter is followed by one
 * leave. Secret comparisons use CRYPTO_memcmp so their time does not depend on where the bytes
 * differ.
 */
#include "crypto.hpp"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include <charconv>
#include <cstdlib>
#include <vector>

#include "text.hpp"

namespace orvane::service {
namespace {

// Interactive-login cost: 16 MiB of memory per hash.
constexpr uint64_t kScryptN = 16384;
constexpr uint64_t kScryptR = 8;
constexpr uint64_t kScryptP = 1;
constexpr size_t kScryptLength = 32;
// Memory ceiling handed to EVP_PBE_scrypt. The default N=16384, r=8 needs about 128·N·r = 16 MiB.
// A stored record whose parameters need more than 64 MiB makes derivation fail, so verify_password
// returns false for it.
constexpr uint64_t kScryptMaxMemory = 64ull * 1024 * 1024;

std::string hex(const unsigned char* data, size_t size) {
  return hex_lower(std::string_view(reinterpret_cast<const char*>(data), size));
}

// Decodes pairs of hex digits into bytes, replacing `out`. Either case of digit is read, e.g.
// "0aFf" gives {0x0a, 0xff}. An odd length, or any pair that is not two hex digits, returns false.
bool unhex(std::string_view text, std::vector<unsigned char>& out) {
  if (text.size() % 2) return false;
  out.clear();
  for (size_t i = 0; i < text.size(); i += 2) {
    unsigned value = 0;
    auto [end, ec] = std::from_chars(text.data() + i, text.data() + i + 2, value, 16);
    // Checking `end` refuses a pair where only the first character parses, such as "a?".
    if (ec != std::errc() || end != text.data() + i + 2) return false;
    out.push_back(static_cast<unsigned char>(value));
  }
  return true;
}

// Fills a std::string used as a byte buffer with `count` bytes from OpenSSL's generator; if the
// generator fails, the process stops rather than return weak or partial bytes.
std::string random_bytes(size_t count) {
  std::string out(count, '\0');
  if (RAND_bytes(reinterpret_cast<unsigned char*>(out.data()), static_cast<int>(count)) != 1) {
    std::abort();  // no strong random source: no secret can be made safely
  }
  return out;
}

// Always sizes `out` to 32 bytes, whatever the parameters, which is why callers compare exactly
// kScryptLength bytes. The gauge counts the derivation from enter and may block there while a hold
// is on.
bool scrypt(std::string_view password, const std::vector<unsigned char>& salt, uint64_t n,
            uint64_t r, uint64_t p, std::vector<unsigned char>& out) {
  out.assign(kScryptLength, 0);
  DerivationGauge& gauge = derivation_gauge();
  gauge.enter();
  bool derived = EVP_PBE_scrypt(password.data(), password.size(), salt.data(), salt.size(), n, r, p,
                                kScryptMaxMemory, out.data(), out.size()) == 1;
  // leave runs whether derivation succeeded or not, so running() returns to its previous value
  // after every call.
  gauge.leave();
  return derived;
}

}  // namespace

std::string random_hex(size_t count) {
  std::string bytes = random_bytes(count);
  return hex(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

// 32 bytes encode to 43 characters: ten full groups of three bytes give 40, and the two bytes left
// over give 3.
std::string random_token() { return base64url(random_bytes(32)); }

std::string sha256_hex(std::string_view data) {
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(data.data()), data.size(), digest);
  return hex(digest, sizeof digest);
}

std::string sha256_base64url(std::string_view data) {
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(data.data()), data.size(), digest);
  return base64url(std::string_view(reinterpret_cast<const char*>(digest), sizeof digest));
}

// Turns each group of three bytes into four 6-bit indices into the URL-safe alphabet. A leftover
// single byte gives two characters and two leftover bytes give three, with no '=' padding: "M"
// gives "TQ", "Ma" gives "TWE", "Man" gives "TWFu".
std::string base64url(std::string_view bytes) {
  static constexpr char alphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  std::string out;
  size_t i = 0;
  auto byte = [&](size_t k) { return static_cast<unsigned char>(bytes[k]); };
  // `i + 2 < size` stops before a short tail, so empty input yields "" and the branches below see
  // 0, 1 or 2 remaining bytes.
  for (; i + 2 < bytes.size(); i += 3) {
    uint32_t v = (byte(i) << 16) | (byte(i + 1) << 8) | byte(i + 2);
    out += alphabet[(v >> 18) & 63];
    out += alphabet[(v >> 12) & 63];
    out += alphabet[(v >> 6) & 63];
    out += alphabet[v & 63];
  }
  if (bytes.size() - i == 1) {
    uint32_t v = byte(i) << 16;
    out += alphabet[(v >> 18) & 63];
    out += alphabet[(v >> 12) & 63];
  } else if (bytes.size() - i == 2) {
    uint32_t v = (byte(i) << 16) | (byte(i + 1) << 8);
    out += alphabet[(v >> 18) & 63];
    out += alphabet[(v >> 12) & 63];
    out += alphabet[(v >> 6) & 63];
  }
  return out;
}

std::string token_digest_param(std::string_view token) { return "\\x" + sha256_hex(token); }

// A fresh 16-byte salt on each call means the same password gives a different record each time. A
// failed derivation stops the process, since no record could be stored. The record reads
// scrypt$16384$8$1$, then 32 hex salt characters, '$', and 64 hex hash characters.
std::string hash_password(std::string_view password) {
  std::string salt_bytes = random_bytes(16);
  std::vector<unsigned char> salt(salt_bytes.begin(), salt_bytes.end());
  std::vector<unsigned char> derived;
  if (!scrypt(password, salt, kScryptN, kScryptR, kScryptP, derived)) std::abort();
  return "scrypt$" + std::to_string(kScryptN) + "$" + std::to_string(kScryptR) + "$" +
         std::to_string(kScryptP) + "$" + hex(salt.data(), salt.size()) + "$" +
         hex(derived.data(), derived.size());
}

// Splits the record on every '$', so empty fields and a trailing '$' still count as parts; only
// exactly six parts led by "scrypt" are read. The cost comes from the record, not the current
// constants, so records made with other parameters still verify.
bool verify_password(std::string_view password, std::string_view stored) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  while (true) {
    size_t bar = stored.find('$', start);
    parts.push_back(stored.substr(start, bar == std::string_view::npos ? bar : bar - start));
    if (bar == std::string_view::npos) break;
    start = bar + 1;
  }
  if (parts.size() != 6 || parts[0] != "scrypt") return false;
  uint64_t n = 0, r = 0, p = 0;
  // Each parameter must be decimal digits filling its whole field; "8x" fails the end check and ""
  // fails from_chars.
  for (auto [text, target] : {std::pair{parts[1], &n}, {parts[2], &r}, {parts[3], &p}}) {
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), *target);
    if (ec != std::errc() || end != text.data() + text.size()) return false;
  }
  // Caps the work a stored record can ask for (N at most 2^20, r at most 32, p at most 16) before
  // any derivation starts.
  if (n > (1u << 20) || r > 32 || p > 16) return false;
  std::vector<unsigned char> salt, expected, derived;
  // The salt may be any even-length hex, even empty. The expected hash must be exactly 32 bytes,
  // so the fixed-length compare below stays inside both buffers.
  if (!unhex(parts[4], salt) || !unhex(parts[5], expected) || expected.size() != kScryptLength) {
    return false;
  }
  if (!scrypt(password, salt, n, r, p, derived)) return false;
  return CRYPTO_memcmp(derived.data(), expected.data(), kScryptLength) == 0;
}

bool equal_constant_time(std::string_view a, std::string_view b) {
  // A length mismatch returns at once, so timing can reveal only the length, never where the
  // contents differ.
  if (a.size() != b.size()) return false;
  return CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

size_t DerivationGauge::running() const {
  std::lock_guard lock(mutex_);
  return running_;
}

size_t DerivationGauge::started() const {
  std::lock_guard lock(mutex_);
  return started_;
}

void DerivationGauge::hold() {
  std::lock_guard lock(mutex_);
  held_ = true;
}

// The flag is cleared under the lock and waiters are woken after it is dropped; each waiter takes
// the mutex again and rechecks held_.
void DerivationGauge::release() {
  {
    std::lock_guard lock(mutex_);
    held_ = false;
  }
  released_.notify_all();
}

// Counts the derivation as running and started before waiting, so a test holding the gauge sees in
// running() every derivation that has reached this point.
void DerivationGauge::enter() {
  std::unique_lock lock(mutex_);
  ++running_;
  ++started_;
  // The predicate form rechecks held_ after every wakeup, so a spurious wakeup does not let a held
  // derivation through.
  released_.wait(lock, [&] { return !held_; });
}

void DerivationGauge::leave() {
  std::lock_guard lock(mutex_);
  --running_;
}

// A function-local static: the single gauge is built on first use, and C++ makes that
// initialisation thread-safe.
DerivationGauge& derivation_gauge() {
  static DerivationGauge gauge;
  return gauge;
}

}  // namespace orvane::service
