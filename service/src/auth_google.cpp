// Google sign-in: the ID token a page obtained itself (grant_type=id_token), and the service's
// own round trip (authorize?provider=google, Google's return to /auth/v1/callback with its
// code exchange, then a one-time PKCE code for the page). Either way the ID token is checked
// against Google's keys, our client id and the sign-in's nonce before an account is touched.
#include <boost/json.hpp>

#include "auth_api.hpp"
#include "auth_flows.hpp"
#include "crypto.hpp"
#include "google_id_token.hpp"
#include "provider_http.hpp"
#include "text.hpp"

namespace orvane::service {

namespace json = boost::json;

namespace {

// The authorization endpoint the browser is sent to; the callback URL passed there must match the
// one sent again in the code exchange.
constexpr const char* kGoogleAuthorize = "https://accounts.google.com/o/oauth2/v2/auth";
constexpr const char* kCallbackPath = "/auth/v1/callback";
constexpr const char* kDefaultReturnPath = "/auth/callback";
constexpr const char* kChallengeRequired = "invalid request: a PKCE code challenge is required";
constexpr const char* kSignInExpired = "invalid request: this sign-in is no longer valid";
constexpr const char* kExchangeFailed = "invalid request: Google did not accept the sign-in";
// 10 × 60 × 1000 = 600,000 ms: a sign-in row older than ten minutes no longer matches in the
// callback's DELETE, so the user gets kSignInExpired.
constexpr int64_t kSignInMs = 10 * 60 * 1000;

// Google sign-in counts as enabled only when a client id is configured; both entry points answer
// kProviderDisabled otherwise.
bool google_on(const ServiceContext& context) { return !context.config.google_client_id.empty(); }

GoogleKeys& keys_of(ServiceContext& context) {
  // One key set per process and address; Google rotates its keys, the cache follows.
  static std::mutex mutex;
  // Entries are created on first use and never removed; each unique_ptr keeps its object at a
  // fixed address, so the returned reference stays valid after the lock is released and the map
  // grows.
  static std::map<std::string, std::unique_ptr<GoogleKeys>> all;
  std::lock_guard lock(mutex);
  // operator[] inserts an empty pointer for an address seen the first time; the next line fills
  // it.
  auto& keys = all[context.config.google_jwks_url];
  if (!keys) keys = std::make_unique<GoogleKeys>(context.config.google_jwks_url);
  return *keys;
}

// The account of a Google identity: the one with that address, else a new one. Google has
// proven the mailbox, so an address never confirmed becomes confirmed, and the password of
// its pending sign-up (which nobody proved) is dropped with the sessions and links before.
Outcome<std::string> account_for(RequestTx& tx, const GoogleIdentity& identity) {
  // FOR UPDATE locks the existing row, so two sign-ins for the same address in flight take turns
  // inside their transactions.
  auto found = tx.db().exec(
      "SELECT id, email_confirmed_at IS NOT NULL FROM auth.users WHERE lower(email) = $1"
      " FOR UPDATE",
      {identity.email});
  if (!found) return found.error();
  if (found->rows() == 1) {
    std::string user_id = found->text(0, 0);
    // Postgres sends booleans as "t"/"f" in text form; an already confirmed account is returned
    // untouched, its sessions and password kept.
    if (found->at(0, 1) == "t") return user_id;
    if (auto ended = end_sessions(tx, user_id); !ended) return ended.error();
    // One statement: the CTE marks every unused one-time token as used at now_ms, then the address
    // is confirmed and the password cleared, after the sessions were ended above.
    if (auto proven =
            tx.db().exec("WITH voided AS (UPDATE auth.one_time_tokens SET used_at_ms = $2::bigint"
                         " WHERE user_id = $1::uuid AND used_at_ms IS NULL)"
                         " UPDATE auth.users SET email_confirmed_at = now(), password_hash = NULL,"
                         " updated_at = now() WHERE id = $1::uuid",
                         {user_id, std::to_string(tx.now_ms())});
        !proven) {
      return proven.error();
    }
    return user_id;
  }
  // Only a non-empty name goes into the metadata; otherwise the new account gets an empty object.
  json::object metadata;
  if (!identity.name.empty()) metadata["full_name"] = identity.name;
  // A new account starts confirmed and without a password, so it can sign in only through a
  // provider or a reset link.
  auto created = tx.db().exec(
      "INSERT INTO auth.users (email, password_hash, user_metadata, email_confirmed_at)"
      " VALUES ($1, NULL, $2::jsonb, now()) RETURNING id",
      {identity.email, json::serialize(metadata)});
  if (!created) return created.error();
  return created->text(0, 0);
}

std::string callback_url(const ServiceContext& context) {
  return context.config.service_url + kCallbackPath;
}

HttpResponse redirect(const std::string& location) {
  // no-store keeps the redirect, which carries the state or the page's code, out of caches.
  HttpResponse response{302, "", {{"Cache-Control", "no-store"}}, ""};
  response.headers.emplace_back("Location", location);
  return response;
}

}  // namespace

Outcome<json::value> id_token_grant(ServiceContext& context, const json::object& body) {
  if (string_field(body, "provider") != "google" || !google_on(context)) {
    return api_error(400, "validation_failed", kProviderDisabled);
  }
  // The page sent Google the SHA-256 of its nonce and keeps the nonce itself: only the
  // page that started the sign-in can finish it.
  std::string nonce = string_field(body, "nonce");
  // Verification happens before any transaction, so a rejected token never reaches the database; a
  // request without a nonce passes an empty expected value rather than a hash.
  auto identity = verify_google_id_token(
      string_field(body, "id_token"), context.config.google_client_id,
      nonce.empty() ? "" : sha256_hex(nonce), keys_of(context), system_now_ms());
  if (!identity) return identity.error();
  // Finding or creating the account and opening the session share one transaction.
  return in_auth(context, [&](RequestTx& tx) -> Outcome<json::value> {
    auto user = account_for(tx, *identity);
    if (!user) return user.error();
    return open_session(context, tx, *user);
  });
}

HttpResponse google_authorize(ServiceContext& context, const HttpRequest& request) {
  if (request.query_value("provider").value_or("") != "google" || !google_on(context)) {
    return error_response(api_error(400, "validation_failed", kProviderDisabled));
  }
  std::string challenge = request.query_value("code_challenge").value_or("");
  // The method defaults to s256, and anything but "plain" (in any case) becomes s256, so "S256"
  // and "foo" both store "s256".
  std::string method = lower(request.query_value("code_challenge_method").value_or("s256"));
  if (method != "plain") method = "s256";
  // Without a challenge the one-time code issued at the callback could not be tied to the page
  // that started the sign-in.
  if (challenge.empty())
    return error_response(api_error(400, "validation_failed", kChallengeRequired));
  std::string back = request.query_value("redirect_to").value_or("");
  // An absent or unlisted return address falls back to the website's default callback page.
  if (!is_allowed_redirect(context.config, back))
    back = context.config.website_origin + kDefaultReturnPath;
  // The state is stored only as a digest; the nonce is stored as sent because the callback
  // compares it with the token's nonce directly, since in this flow Google receives the raw nonce.
  std::string state = random_token();
  std::string nonce = random_token();
  // The row must be committed before the redirect, or the callback would find no sign-in.
  auto stored = in_auth(context, [&](RequestTx& tx) -> Outcome<json::value> {
    auto inserted = tx.db().exec(
        "INSERT INTO auth.oauth_sign_ins (state_hash, provider, nonce, redirect_to,"
        " code_challenge, code_challenge_method, created_at_ms)"
        " VALUES ($1::bytea, 'google', $2, $3, $4, $5, $6::bigint)",
        {token_digest_param(state), nonce, back, challenge, method, std::to_string(tx.now_ms())});
    if (!inserted) return inserted.error();
    return json::value(true);
  });
  if (!stored) return error_response(stored.error());
  std::string location = std::string(kGoogleAuthorize) +
                         "?client_id=" + percent_encode(context.config.google_client_id) +
                         "&redirect_uri=" + percent_encode(callback_url(context)) +
                         "&response_type=code&scope=" + percent_encode("openid email profile") +
                         "&state=" + percent_encode(state) + "&nonce=" + percent_encode(nonce);
  std::string prompt = request.query_value("prompt").value_or("");
  // Only these three prompt values are forwarded; any other is dropped.
  if (prompt == "select_account" || prompt == "consent" || prompt == "none") {
    location += "&prompt=" + prompt;
  }
  return redirect(location);
}

HttpResponse google_callback(ServiceContext& context, const HttpRequest& request) {
  std::string state = request.query_value("state").value_or("");
  // DELETE … RETURNING takes the row in one step, so a state can finish at most one sign-in, and a
  // second return with it gets kSignInExpired.
  auto taken = in_auth(context, [&](RequestTx& tx) -> Outcome<json::value> {
    auto rows = tx.db().exec(
        "DELETE FROM auth.oauth_sign_ins WHERE state_hash = $1::bytea AND created_at_ms >"
        " $2::bigint RETURNING nonce, redirect_to, code_challenge, code_challenge_method",
        {token_digest_param(state), std::to_string(tx.now_ms() - kSignInMs)});
    if (!rows) return rows.error();
    // A null value marks "no such sign-in", kept apart from a database failure, which returns an
    // error.
    if (rows->rows() != 1) return json::value(nullptr);
    return json::value({{"nonce", rows->text(0, 0)},
                        {"back", rows->text(0, 1)},
                        {"challenge", rows->text(0, 2)},
                        {"method", rows->text(0, 3)}});
  });
  if (!taken) return error_response(taken.error());
  // Until the row is found the answer is a JSON error; from here on, failures go back to the
  // page's return address as error parameters.
  if (!taken->is_object()) return error_response(api_error(400, "bad_oauth_state", kSignInExpired));
  std::string back(taken->at("back").as_string());
  auto fail = [&](const std::string& error, const std::string& description) {
    return redirect(with_query(back, "error=" + percent_encode(error) +
                                         "&error_description=" + percent_encode(description)));
  };
  // Google reports a refusal or cancellation with an error parameter and no code; its error code
  // is passed on.
  if (auto error = request.query_value("error")) return fail(*error, "Sign-in was cancelled");
  // The code is exchanged with the client secret, and redirect_uri repeats the callback URL sent
  // in the authorization request.
  auto reply = provider_call({"POST",
                              context.config.google_token_url,
                              {{"Content-Type", "application/x-www-form-urlencoded"}},
                              form_body({{"code", request.query_value("code").value_or("")},
                                         {"client_id", context.config.google_client_id},
                                         {"client_secret", context.config.google_client_secret},
                                         {"redirect_uri", callback_url(context)},
                                         {"grant_type", "authorization_code"}})});
  // Transport failures and non-200 answers get the same message.
  if (!reply || reply->status != 200) return fail("invalid_request", kExchangeFailed);
  boost::system::error_code ec;
  auto tokens = json::parse(reply->body, ec);
  if (ec || !tokens.is_object()) return fail("invalid_request", kExchangeFailed);
  auto identity = verify_google_id_token(
      string_field(tokens.as_object(), "id_token"), context.config.google_client_id,
      std::string(taken->at("nonce").as_string()), keys_of(context), system_now_ms());
  // The verifier's own message is passed on to the page as the error description.
  if (!identity) return fail("invalid_request", identity.error().message);
  // The page's code is stored only as a digest, bound to the challenge and method saved at
  // authorize, with kind 'oauth'. Because the challenge is not null, use_link accepts it only with
  // a verifier and for ten minutes.
  std::string code = random_token();
  auto made = in_auth(context, [&](RequestTx& tx) -> Outcome<json::value> {
    auto user = account_for(tx, *identity);
    if (!user) return user.error();
    auto stored = tx.db().exec(
        "INSERT INTO auth.one_time_tokens (token_hash, user_id, kind, code_challenge,"
        " code_challenge_method, created_at_ms) VALUES ($1::bytea, $2::uuid, 'oauth', $3, $4,"
        " $5::bigint)",
        {token_digest_param(code), *user, std::string(taken->at("challenge").as_string()),
         std::string(taken->at("method").as_string()), std::to_string(tx.now_ms())});
    if (!stored) return stored.error();
    return json::value(true);
  });
  // Any failure here, whether in the account lookup or the insert, reaches the page as one generic
  // message.
  if (!made) return fail("server_error", "Sign-in could not be completed");
  return redirect(with_query(back, "code=" + code));
}

}  // namespace orvane::service
