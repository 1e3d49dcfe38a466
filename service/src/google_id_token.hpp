// Google's ID tokens: an RS256 JSON Web Token checked against Google's published keys (a
// JWKS, fetched and kept for an hour, fetched again for a key id it does not hold), its
// issuer, audience (our client id), expiry and nonce. The signature is OpenSSL's (EVP).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "outcome.hpp"

namespace orvane::service {

struct GoogleIdentity {
  std::string subject;
  std::string email;  // lower case
  std::string name;
};

class GoogleKeys {
 public:
  explicit GoogleKeys(std::string jwks_url) : jwks_url_(std::move(jwks_url)) {}
  // The public key (PEM) of `kid`, fetching the key set when it is old or lacks the key.
  Outcome<std::string> key(const std::string& kid, int64_t now_ms);

 private:
  std::string jwks_url_;
  std::mutex mutex_;
  std::map<std::string, std::string> keys_;  // kid -> PEM
  int64_t fetched_at_ms_ = -1;
};

// The token's identity when its signature, issuer, audience, expiry and nonce hold and the
// address is verified; `expected_nonce` is what must stand in its `nonce` claim. Every
// refusal is the same "invalid request" text (the pages say "Start again").
Outcome<GoogleIdentity> verify_google_id_token(const std::string& token,
                                               const std::string& client_id,
                                               const std::string& expected_nonce, GoogleKeys& keys,
                                               int64_t now_ms);

// base64url without padding, decoded; "" with `ok` false when it is not that.
std::string base64url_decode(const std::string& text, bool& ok);

}  // namespace orvane::service
