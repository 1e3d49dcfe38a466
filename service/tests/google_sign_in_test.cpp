// Google sign-in against a fake Google of ours (a key set and a token endpoint): the ID token
// grant and the service's own round trip, each checked for signature, audience and nonce.
#include <gtest/gtest.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>

#include <mutex>

#include "crypto.hpp"
#include "http_server.hpp"
#include "provider_http.hpp"
#include "service_fixture.hpp"
#include "text.hpp"

namespace orvane::service::testing {
namespace {

namespace json = boost::json;

constexpr const char* kClientId = "test-client.apps.googleusercontent.com";
constexpr const char* kClientSecret = "google-secret-value";

std::string b64url(const std::string& bytes) { return base64url(bytes); }

std::string bn_bytes(EVP_PKEY* key, const char* name) {
  BIGNUM* bn = nullptr;
  EVP_PKEY_get_bn_param(key, name, &bn);
  std::string out(static_cast<size_t>(BN_num_bytes(bn)), '\0');
  BN_bn2bin(bn, reinterpret_cast<unsigned char*>(out.data()));
  BN_free(bn);
  return out;
}

struct RsaKey {
  EVP_PKEY* key = EVP_RSA_gen(2048);
  ~RsaKey() { EVP_PKEY_free(key); }
  json::object jwk(const std::string& kid) const {
    return {{"kty", "RSA"},
            {"alg", "RS256"},
            {"use", "sig"},
            {"kid", kid},
            {"n", b64url(bn_bytes(key, OSSL_PKEY_PARAM_RSA_N))},
            {"e", b64url(bn_bytes(key, OSSL_PKEY_PARAM_RSA_E))}};
  }
  std::string sign(const std::string& data) const {
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    size_t size = 0;
    EVP_DigestSignInit(ctx, nullptr, EVP_sha256(), nullptr, key);
    EVP_DigestSign(ctx, nullptr, &size, reinterpret_cast<const unsigned char*>(data.data()),
                   data.size());
    std::string signature(size, '\0');
    EVP_DigestSign(ctx, reinterpret_cast<unsigned char*>(signature.data()), &size,
                   reinterpret_cast<const unsigned char*>(data.data()), data.size());
    EVP_MD_CTX_free(ctx);
    signature.resize(size);
    return signature;
  }
};

// Google's published keys and its token endpoint.
struct FakeGoogle {
  RsaKey key, other_key;
  std::mutex mutex;
  std::string code = "google-code";
  std::string next_id_token;  // what the token endpoint answers for the right code
  std::unique_ptr<HttpListener> listener;

  FakeGoogle() {
    auto started = HttpListener::start({}, [this](const HttpRequest& r) { return handle(r); });
    listener = std::move(*started);
  }
  std::string origin() const { return "http://127.0.0.1:" + std::to_string(listener->port()); }
  HttpResponse handle(const HttpRequest& request) {
    std::lock_guard lock(mutex);
    if (request.path == "/certs") {
      return {
          200, "application/json", {}, json::serialize(json::object{{"keys", {key.jwk("k1")}}})};
    }
    if (request.path == "/token" && request.method == "POST" &&
        request.body.find("code=" + code) != std::string::npos &&
        request.body.find("client_secret=" + std::string(kClientSecret)) != std::string::npos &&
        request.body.find("grant_type=authorization_code") != std::string::npos) {
      return {200,
              "application/json",
              {},
              json::serialize(json::object{{"id_token", next_id_token}, {"token_type", "Bearer"}})};
    }
    return {400, "application/json", {}, R"({"error":"invalid_grant"})"};
  }
};

std::string jwt(const RsaKey& signer, json::object header, const json::object& claims) {
  std::string signed_part = b64url(json::serialize(header)) + "." + b64url(json::serialize(claims));
  return signed_part + "." + b64url(signer.sign(signed_part));
}

json::object claims_for(const std::string& email, const std::string& nonce) {
  int64_t now = system_now_ms() / 1000;
  return {{"iss", "https://accounts.google.com"},
          {"aud", kClientId},
          {"sub", "g-" + random_hex(4)},
          {"email", email},
          {"email_verified", true},
          {"name", "Ada Google"},
          {"nonce", nonce},
          {"iat", now},
          {"exp", now + 3600}};
}

json::object rs256() { return {{"alg", "RS256"}, {"kid", "k1"}, {"typ", "JWT"}}; }

std::unique_ptr<RunningService> google_service(FakeGoogle& google) {
  ServiceConfig config = suite_config();
  config.google_client_id = kClientId;
  config.google_client_secret = kClientSecret;
  config.google_jwks_url = google.origin() + "/certs";
  config.google_token_url = google.origin() + "/token";
  return own_service({}, config);
}

TEST(GoogleSignIn, AnIdTokenSignsInOnlyWithGooglesSignatureOurAudienceAndTheNonce) {
  FakeGoogle google;
  auto service = google_service(google);
  ASSERT_TRUE(service);
  Api api(service->api_listener->port());
  std::string nonce = random_hex(32);
  std::string email = unique_email("google");
  auto grant = [&](const std::string& token, const std::string& plain_nonce) {
    return api.send("POST", "/auth/v1/token?grant_type=id_token",
                    {{"provider", "google"}, {"id_token", token}, {"nonce", plain_nonce}});
  };
  auto good = claims_for(email, sha256_hex(nonce));
  auto signed_in = grant(jwt(google.key, rs256(), good), nonce);
  ASSERT_EQ(signed_in.status, 200) << signed_in.body;
  std::string user_id(signed_in.json().at("user").at("id").as_string());
  EXPECT_EQ(signed_in.json().at("user").at("email"), email.c_str());
  auto again = grant(jwt(google.key, rs256(), claims_for(email, sha256_hex(nonce))), nonce);
  EXPECT_EQ(again.json().at("user").at("id"), user_id.c_str()) << "one account per address";

  auto with = [&](const char* key, json::value value) {
    json::object c = good;
    c[key] = value;
    return c;
  };
  std::string unsigned_token =
      b64url(R"({"alg":"none"})") + "." + b64url(json::serialize(good)) + ".";
  std::string tampered = jwt(google.key, rs256(), good);
  tampered.replace(tampered.find('.') + 1, tampered.rfind('.') - tampered.find('.') - 1,
                   b64url(json::serialize(with("email", "mallory@example.test"))));
  struct Case {
    const char* what;
    std::string token;
    std::string nonce;
  };
  const Case cases[] = {
      {"another audience", jwt(google.key, rs256(), with("aud", "someone-else")), nonce},
      {"the nonce's hash sent as the nonce", jwt(google.key, rs256(), good), sha256_hex(nonce)},
      {"no nonce", jwt(google.key, rs256(), good), ""},
      {"another key under Google's key id", jwt(google.other_key, rs256(), good), nonce},
      {"claims changed after signing", tampered, nonce},
      {"no signature", unsigned_token, nonce},
      {"an unknown key id", jwt(google.key, {{"alg", "RS256"}, {"kid", "k9"}}, good), nonce},
      {"HS256", jwt(google.key, {{"alg", "HS256"}, {"kid", "k1"}}, good), nonce},
      {"expired", jwt(google.key, rs256(), with("exp", system_now_ms() / 1000 - 3600)), nonce},
      {"another issuer", jwt(google.key, rs256(), with("iss", "https://evil.example")), nonce},
      {"an unverified address", jwt(google.key, rs256(), with("email_verified", false)), nonce},
      {"not a token", "abc", nonce},
  };
  for (const auto& c : cases) {
    auto reply = grant(c.token, c.nonce);
    EXPECT_EQ(reply.status, 400) << c.what << ": " << reply.body;
    EXPECT_NE(text_of(reply, "message").find("invalid request"), std::string::npos) << c.what;
  }

  // Without a Google client id the provider is not enabled.
  auto off = Api().send(
      "POST", "/auth/v1/token?grant_type=id_token",
      {{"provider", "google"}, {"id_token", jwt(google.key, rs256(), good)}, {"nonce", nonce}});
  EXPECT_EQ(off.status, 400);
  EXPECT_NE(text_of(off, "message").find("provider is not enabled"), std::string::npos);
}

TEST(GoogleSignIn, GoogleProvesAnUnconfirmedAddressAndItsPendingPasswordGoes) {
  FakeGoogle google;
  auto service = google_service(google);
  ASSERT_TRUE(service);
  Api api(service->api_listener->port());
  std::string email = unique_email("google-claim");
  ASSERT_EQ(
      api.send("POST", "/auth/v1/signup", {{"email", email}, {"password", "squatter"}}).status,
      200);
  std::string nonce = random_hex(32);
  auto signed_in =
      api.send("POST", "/auth/v1/token?grant_type=id_token",
               {{"provider", "google"},
                {"id_token", jwt(google.key, rs256(), claims_for(email, sha256_hex(nonce)))},
                {"nonce", nonce}});
  ASSERT_EQ(signed_in.status, 200) << signed_in.body;
  EXPECT_FALSE(signed_in.json().at("user").at("email_confirmed_at").is_null());
  auto password = api.send("POST", "/auth/v1/token?grant_type=password",
                           {{"email", email}, {"password", "squatter"}});
  EXPECT_EQ(password.status, 400) << password.body;
}

TEST(GoogleSignIn, TheServicesRoundTripEndsInACodeForThePagesVerifier) {
  FakeGoogle google;
  auto service = google_service(google);
  ASSERT_TRUE(service);
  uint16_t port = service->api_listener->port();
  HttpClient browser("127.0.0.1", port);  // navigations: no key
  std::string verifier = random_token();
  std::string back = suite().service->web_origin + "/auth/callback";
  auto started = browser.send(
      "GET", "/auth/v1/authorize?provider=google&redirect_to=" + percent_encode(back) +
                 "&prompt=select_account&code_challenge=" + sha256_base64url(verifier) +
                 "&code_challenge_method=s256");
  ASSERT_EQ(started.status, 302) << started.body;
  std::string to_google = started.header("location");
  EXPECT_TRUE(to_google.starts_with(
      "https://accounts.google.com/o/oauth2/v2/auth?client_id=" + percent_encode(kClientId) + "&"))
      << to_google;
  EXPECT_EQ(query_value(to_google, "redirect_uri"), service->api_origin + "/auth/v1/callback");
  EXPECT_EQ(query_value(to_google, "prompt"), "select_account");
  std::string state = query_value(to_google, "state");
  std::string email = unique_email("google-trip");
  {
    std::lock_guard lock(google.mutex);
    google.next_id_token =
        jwt(google.key, rs256(), claims_for(email, query_value(to_google, "nonce")));
  }
  auto returned = browser.send("GET", "/auth/v1/callback?code=" + google.code + "&state=" + state);
  ASSERT_EQ(returned.status, 302) << returned.body;
  std::string to_page = returned.header("location");
  ASSERT_TRUE(to_page.starts_with(back + "?code=")) << to_page;
  EXPECT_EQ(browser.send("GET", "/auth/v1/callback?code=" + google.code + "&state=" + state).status,
            400)
      << "a state works once";

  Api api(port);
  std::string code = query_value(to_page, "code");
  auto wrong = api.send("POST", "/auth/v1/token?grant_type=pkce",
                        {{"auth_code", code}, {"code_verifier", "not-the-verifier"}});
  EXPECT_EQ(text_of(wrong, "code"), "bad_code_verifier");
  auto session = api.send("POST", "/auth/v1/token?grant_type=pkce",
                          {{"auth_code", code}, {"code_verifier", verifier}});
  ASSERT_EQ(session.status, 200) << session.body;
  EXPECT_EQ(session.json().at("user").at("email"), email.c_str());

  // A token whose nonce is not this sign-in's sends the browser back with an error.
  auto second =
      browser.send("GET", "/auth/v1/authorize?provider=google&redirect_to=" + percent_encode(back) +
                              "&code_challenge=x");
  {
    std::lock_guard lock(google.mutex);
    google.next_id_token = jwt(google.key, rs256(), claims_for(email, "another-nonce"));
  }
  auto refused = browser.send("GET", "/auth/v1/callback?code=" + google.code + "&state=" +
                                         query_value(second.header("location"), "state"));
  ASSERT_EQ(refused.status, 302);
  EXPECT_EQ(query_value(refused.header("location"), "error"), "invalid_request");
  EXPECT_EQ(query_value(refused.header("location"), "code"), "");
}

}  // namespace
}  // namespace orvane::service::testing
