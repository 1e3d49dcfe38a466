/*
 * Verifies Google-issued RS256 ID tokens with OpenSSL. The token is split into its three base64url
 * parts, the header's kid picks a public key from GoogleKeys, and the signature over header.claims
 * is checked before any claim is read. GoogleKeys caches the JWKS as PEM strings keyed by kid
 * under a mutex. It fetches again when the set is over an hour old, or when a kid is missing and
 * the last fetch is over a minute old. Each JWK's modulus and exponent become a PEM key at fetch
 * time, and each verification reads that PEM back into a key. Issuer, audience, expiry with 60
 * seconds of skew, nonce and a verified email are then checked in turn.
 */
#include "google_id_token.hpp"

#include <openssl/bio.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>
#include <openssl/pem.h>

#include <boost/json.hpp>
#include <cctype>

#include "provider_http.hpp"

namespace orvane::service {

namespace json = boost::json;

namespace {

constexpr const char* kInvalidIdToken = "invalid request: the Google ID token is not valid";
constexpr int64_t kKeysLifetimeMs = 3600 * 1000;
constexpr int64_t kRefetchAfterMs = 60 * 1000;  // at most once a minute for an unknown key
// A token is still accepted up to this many seconds after its exp, for clocks that disagree.
constexpr int64_t kClockSkewSeconds = 60;

ApiError invalid(const std::string& why) { return api_error(400, "bad_jwt", kInvalidIdToken, why); }

// The PEM of an RSA public key from a JWK's modulus and exponent.
std::string rsa_pem(const std::string& n_b64, const std::string& e_b64) {
  bool ok_n = true, ok_e = true;
  std::string n = base64url_decode(n_b64, ok_n);
  std::string e = base64url_decode(e_b64, ok_e);
  if (!ok_n || !ok_e || n.empty() || e.empty()) return {};
  BIGNUM* bn_n = BN_bin2bn(reinterpret_cast<const unsigned char*>(n.data()),
                           static_cast<int>(n.size()), nullptr);
  BIGNUM* bn_e = BN_bin2bn(reinterpret_cast<const unsigned char*>(e.data()),
                           static_cast<int>(e.size()), nullptr);
  OSSL_PARAM_BLD* build = OSSL_PARAM_BLD_new();
  OSSL_PARAM* params = nullptr;
  EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr);
  EVP_PKEY* key = nullptr;
  std::string pem;
  // Each step runs only if the one before succeeded. The frees below run on every path, and each
  // of these OpenSSL free functions accepts null.
  if (bn_n && bn_e && build && ctx && OSSL_PARAM_BLD_push_BN(build, OSSL_PKEY_PARAM_RSA_N, bn_n) &&
      OSSL_PARAM_BLD_push_BN(build, OSSL_PKEY_PARAM_RSA_E, bn_e) &&
      (params = OSSL_PARAM_BLD_to_param(build)) && EVP_PKEY_fromdata_init(ctx) > 0 &&
      EVP_PKEY_fromdata(ctx, &key, EVP_PKEY_PUBLIC_KEY, params) > 0) {
    BIO* out = BIO_new(BIO_s_mem());
    if (out && PEM_write_bio_PUBKEY(out, key)) {
      char* data = nullptr;
      long size = BIO_get_mem_data(out, &data);
      // BIO_get_mem_data points into the BIO's own buffer, so the text is copied before BIO_free.
      pem.assign(data, static_cast<size_t>(size));
    }
    BIO_free(out);
  }
  EVP_PKEY_free(key);
  EVP_PKEY_CTX_free(ctx);
  OSSL_PARAM_free(params);
  OSSL_PARAM_BLD_free(build);
  BN_free(bn_n);
  BN_free(bn_e);
  return pem;
}

// Parses the PEM again on each call. EVP_DigestVerify with SHA-256 on an RSA key checks a PKCS#1
// v1.5 signature, which is the RS256 scheme.
bool rs256_verifies(const std::string& pem, const std::string& signed_part,
                    const std::string& signature) {
  BIO* in = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
  EVP_PKEY* key = in ? PEM_read_bio_PUBKEY(in, nullptr, nullptr, nullptr) : nullptr;
  BIO_free(in);
  if (!key) return false;
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  bool verified =
      ctx && EVP_DigestVerifyInit(ctx, nullptr, EVP_sha256(), nullptr, key) == 1 &&
      EVP_DigestVerify(ctx, reinterpret_cast<const unsigned char*>(signature.data()),
                       signature.size(), reinterpret_cast<const unsigned char*>(signed_part.data()),
                       signed_part.size()) == 1;
  EVP_MD_CTX_free(ctx);
  EVP_PKEY_free(key);
  return verified;
}

// A missing or non-string claim reads as "", so later comparisons against expected values fail.
std::string claim_text(const json::object& claims, const char* key) {
  const auto* v = claims.if_contains(key);
  return v && v->is_string() ? std::string(v->as_string()) : std::string();
}

}  // namespace

// Maps '-' and '_' to '+' and '/', pads to a multiple of four and decodes with EVP_DecodeBlock. A
// length of 1 mod 4 cannot come from whole bytes and is refused. For example, "TWE" pads to
// "TWE=", decodes to 3 bytes, and trimming one pad byte leaves "Ma". `ok` is only ever set to
// false, so callers start it true and may share it across calls.
std::string base64url_decode(const std::string& text, bool& ok) {
  std::string standard = text;
  for (auto& c : standard) {
    if (c == '-')
      c = '+';
    else if (c == '_')
      c = '/';
    else if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '/')
      ok = false;
  }
  if (!ok || standard.size() % 4 == 1) {
    ok = false;
    return {};
  }
  while (standard.size() % 4) standard += '=';
  std::string out(standard.size() / 4 * 3, '\0');
  int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                          reinterpret_cast<const unsigned char*>(standard.data()),
                          static_cast<int>(standard.size()));
  if (n < 0) {
    ok = false;
    return {};
  }
  size_t padding = standard.size() - text.size();  // EVP_DecodeBlock counts it as zero bytes
  out.resize(static_cast<size_t>(n) - std::min(padding, static_cast<size_t>(n)));
  return out;
}

Outcome<std::string> GoogleKeys::key(const std::string& kid, int64_t now_ms) {
  std::lock_guard lock(mutex_);
  // fetched_at_ms_ of -1 means never fetched. With keys fetched at time t, a known kid causes a
  // fetch only after t + 3,600,000 ms, and an unknown kid after t + 60,000 ms. So a run of unknown
  // kids costs at most one fetch a minute.
  bool old = fetched_at_ms_ < 0 || now_ms - fetched_at_ms_ > kKeysLifetimeMs;
  bool unknown = !keys_.count(kid) && now_ms - fetched_at_ms_ > kRefetchAfterMs;
  if (old || unknown) {
    // The fetch happens under the mutex, so concurrent callers wait for it rather than each
    // fetching.
    auto reply = provider_call({"GET", jwks_url_, {}, ""});
    if (reply && reply->status == 200) {
      boost::system::error_code ec;
      auto set = json::parse(reply->body, ec);
      if (!ec && set.is_object() && set.as_object().contains("keys") && set.at("keys").is_array()) {
        std::map<std::string, std::string> fresh;
        for (const auto& k : set.at("keys").as_array()) {
          if (!k.is_object()) continue;
          const auto& o = k.as_object();
          if (claim_text(o, "kty") != "RSA") continue;
          std::string pem = rsa_pem(claim_text(o, "n"), claim_text(o, "e"));
          if (!pem.empty()) fresh[claim_text(o, "kid")] = pem;
        }
        // A good reply replaces the whole set, dropping keys no longer listed. A failed or
        // malformed reply keeps the old set and leaves fetched_at_ms_ unchanged, so the next call
        // tries again.
        keys_ = std::move(fresh);
        fetched_at_ms_ = now_ms;
      }
    }
  }
  auto found = keys_.find(kid);
  if (found == keys_.end()) return invalid("unknown signing key");
  return found->second;
}

Outcome<GoogleIdentity> verify_google_id_token(const std::string& token,
                                               const std::string& client_id,
                                               const std::string& expected_nonce, GoogleKeys& keys,
                                               int64_t now_ms) {
  // Exactly two dots are required; a missing second dot or a third dot is "not a JWT".
  size_t first = token.find('.');
  size_t second = first == std::string::npos ? first : token.find('.', first + 1);
  if (second == std::string::npos || token.find('.', second + 1) != std::string::npos) {
    return invalid("not a JWT");
  }
  // `ok` is shared by the three decodes, so any bad part fails them all.
  bool ok = true;
  std::string header_text = base64url_decode(token.substr(0, first), ok);
  std::string claims_text = base64url_decode(token.substr(first + 1, second - first - 1), ok);
  std::string signature = base64url_decode(token.substr(second + 1), ok);
  if (!ok) return invalid("not base64url");
  boost::system::error_code ec;
  auto header = json::parse(header_text, ec);
  if (ec || !header.is_object()) return invalid("header");
  auto claims_value = json::parse(claims_text, ec);
  if (ec || !claims_value.is_object()) return invalid("claims");
  // The algorithm is fixed here, never taken from the token ("none", HS256 are refused).
  if (claim_text(header.as_object(), "alg") != "RS256") return invalid("algorithm");
  auto pem = keys.key(claim_text(header.as_object(), "kid"), now_ms);
  if (!pem) return pem.error();
  // The signature is checked over the token's own header.claims text, not over a re-encoding of
  // the parsed JSON.
  if (!rs256_verifies(*pem, token.substr(0, second), signature)) return invalid("signature");
  const auto& claims = claims_value.as_object();
  std::string issuer = claim_text(claims, "iss");
  // Any other issuer is refused, even with a signature that verifies.
  if (issuer != "https://accounts.google.com" && issuer != "accounts.google.com") {
    return invalid("issuer");
  }
  const auto* audience = claims.if_contains("aud");
  // aud may be a single string or an array; either is accepted when it holds client_id.
  bool ours = audience && audience->is_string() && audience->as_string() == client_id;
  if (audience && audience->is_array()) {
    for (const auto& a : audience->as_array())
      ours = ours || (a.is_string() && a == client_id.c_str());
  }
  if (!ours) return invalid("audience");
  const auto* expiry = claims.if_contains("exp");
  // exp is in seconds and now_ms in milliseconds. With exp 1000 and now_ms 1,050,000, 1000 + 60 is
  // not below 1050, so the token passes; at now_ms 1,061,000 it is expired.
  if (!expiry || !expiry->is_number() ||
      expiry->to_number<double>() + kClockSkewSeconds < static_cast<double>(now_ms) / 1000) {
    return invalid("expired");
  }
  // An empty expected nonce is always refused, so no token passes where no nonce was set.
  if (expected_nonce.empty() || claim_text(claims, "nonce") != expected_nonce) {
    return invalid("nonce");
  }
  const auto* verified = claims.if_contains("email_verified");
  // email_verified counts as true when it is boolean true or the string "true".
  bool email_verified = verified && ((verified->is_bool() && verified->as_bool()) ||
                                     (verified->is_string() && verified->as_string() == "true"));
  std::string email = claim_text(claims, "email");
  if (email.empty() || !email_verified) return invalid("email not verified");
  // The address is lower-cased, as GoogleIdentity documents. Subject and name pass through as
  // given and may be empty.
  for (auto& c : email) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return GoogleIdentity{claim_text(claims, "sub"), email, claim_text(claims, "name")};
}

}  // namespace orvane::service
