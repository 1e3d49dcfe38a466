#include "auth_api.hpp"

#include <algorithm>
#include <cctype>

#include "crypto.hpp"
#include "user_metadata.hpp"

namespace orvane::service {

namespace json = boost::json;

namespace {

constexpr int64_t kSignupLinkMs = 24 * 3600 * 1000;
constexpr int64_t kRecoveryLinkMs = 3600 * 1000;
constexpr int64_t kSignupWindowMs = 3600 * 1000;
constexpr int64_t kAuthorizationMs = 10 * 60 * 1000;
constexpr size_t kMinPassword = 6;
constexpr size_t kMaxPassword = 1024;

constexpr const char* kUserJson =
    "SELECT jsonb_build_object("
    " 'id', u.id, 'aud', 'authenticated', 'role', 'authenticated', 'email', u.email,"
    " 'email_confirmed_at', u.email_confirmed_at, 'confirmed_at', u.email_confirmed_at,"
    " 'created_at', u.created_at, 'updated_at', u.updated_at, 'user_metadata', u.user_metadata,"
    " 'app_metadata', jsonb_build_object('provider', 'email', 'providers', "
    "jsonb_build_array('email')),"
    " 'identities', jsonb_build_array(jsonb_build_object('provider', 'email', 'id', u.id,"
    "   'user_id', u.id, 'identity_data', jsonb_build_object('email', u.email, 'sub', "
    "u.id))))::text"
    " FROM auth.users u WHERE u.id = $1::uuid";

std::string lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

std::string string_field(const json::object& body, const char* key) {
  const auto* value = body.if_contains(key);
  return value && value->is_string() ? std::string(value->as_string()) : std::string();
}

bool valid_email(const std::string& email) {
  if (email.size() < 3 || email.size() > 254) return false;
  size_t at = email.find('@');
  if (at == std::string::npos || at == 0 || email.find('@', at + 1) != std::string::npos) {
    return false;
  }
  std::string domain = email.substr(at + 1);
  if (domain.size() < 3 || domain.find('.') == std::string::npos || domain.front() == '.' ||
      domain.back() == '.') {
    return false;
  }
  return std::none_of(email.begin(), email.end(), [](char c) {
    return static_cast<unsigned char>(c) <= ' ' || c == 0x7f || c == '<' || c == '>' || c == '"';
  });
}

std::string origin_of(const std::string& url) {
  size_t scheme = url.find("://");
  if (scheme == std::string::npos) return {};
  size_t end = url.find_first_of("/?#", scheme + 3);
  return lower(url.substr(0, end));
}

// Refusal codes of the rate limits: mail to one address, and requests from one client.
constexpr const char* kMailRateCode = "over_email_send_rate_limit";
constexpr const char* kRequestRateCode = "over_request_rate_limit";

// Mail buckets: a sign-up takes a slot of the confirmation mail too, so a resend right after
// a sign-up waits like any other.
RateLimit confirmation_mail(const ServiceConfig& config) {
  return {"confirmation_mail", 1, config.mail_interval_ms};
}
RateLimit recovery_mail(const ServiceConfig& config) {
  return {"recovery_mail", 1, config.mail_interval_ms};
}

// Ends the user's sessions, all of them or all but `keep`.
Outcome<Done> end_sessions(RequestTx& tx, const std::string& user_id,
                           const std::optional<std::string>& keep = std::nullopt) {
  auto ended = tx.db().exec(
      "UPDATE auth.sessions SET revoked_at_ms = $2::bigint WHERE user_id = $1::uuid"
      " AND revoked_at_ms IS NULL AND id IS DISTINCT FROM $3::uuid",
      {user_id, std::to_string(tx.now_ms()), keep});
  if (!ended) return ended.error();
  return Done{};
}

// Marks the user's unused links (of one kind, or all) as used: they no longer work.
Outcome<Done> void_links(RequestTx& tx, const std::string& user_id,
                         const std::optional<std::string>& kind = std::nullopt) {
  auto voided = tx.db().exec(
      "UPDATE auth.one_time_tokens SET used_at_ms = $2::bigint"
      " WHERE user_id = $1::uuid AND used_at_ms IS NULL AND ($3::text IS NULL OR kind = $3)",
      {user_id, std::to_string(tx.now_ms()), kind});
  if (!voided) return voided.error();
  return Done{};
}

// The session an access token belongs to.
Outcome<std::string> session_of(RequestTx& tx, const std::string& bearer) {
  auto found =
      tx.db().exec("SELECT session_id FROM auth.access_tokens WHERE token_hash = $1::bytea",
                   {token_digest_param(bearer)});
  if (!found) return found.error();
  if (found->rows() != 1) return api_error(401, "bad_jwt", kSessionExpired);
  return found->text(0, 0);
}

Outcome<json::value> user_json(RequestTx& tx, const std::string& user_id) {
  auto rows = tx.db().exec(kUserJson, {user_id});
  if (!rows) return rows.error();
  if (rows->rows() != 1) return api_error(404, "user_not_found", "User not found");
  return json::parse(rows->at(0, 0));
}

// A new access token and refresh token for a session, answered in the session form.
Outcome<json::value> new_tokens(ServiceContext& context, RequestTx& tx,
                                const std::string& session_id, const std::string& user_id) {
  std::string access = random_token();
  std::string refresh = random_token();
  int64_t expires = tx.now_ms() + context.config.access_token_seconds * 1000;
  if (auto stored = tx.db().exec(
          "INSERT INTO auth.access_tokens (token_hash, session_id, user_id, expires_at_ms)"
          " VALUES ($1::bytea, $2::uuid, $3::uuid, $4::bigint)",
          {token_digest_param(access), session_id, user_id, std::to_string(expires)});
      !stored) {
    return stored.error();
  }
  if (auto stored =
          tx.db().exec("INSERT INTO auth.refresh_tokens (token_hash, session_id, created_at_ms)"
                       " VALUES ($1::bytea, $2::uuid, $3::bigint)",
                       {token_digest_param(refresh), session_id, std::to_string(tx.now_ms())});
      !stored) {
    return stored.error();
  }
  auto user = user_json(tx, user_id);
  if (!user) return user;
  json::object session;
  session["access_token"] = access;
  session["token_type"] = "bearer";
  session["expires_in"] = context.config.access_token_seconds;
  session["expires_at"] = expires / 1000;
  session["refresh_token"] = refresh;
  session["user"] = std::move(*user);
  return json::value(std::move(session));
}

Outcome<json::value> open_session(ServiceContext& context, RequestTx& tx,
                                  const std::string& user_id) {
  auto session = tx.db().exec(
      "INSERT INTO auth.sessions (user_id, created_at_ms) VALUES ($1::uuid, $2::bigint) RETURNING "
      "id",
      {user_id, std::to_string(tx.now_ms())});
  if (!session) return session.error();
  return new_tokens(context, tx, session->text(0, 0), user_id);
}

// Stores a one-time link secret for the user and, with test hooks, keeps the mail's link.
Outcome<Done> send_link(ServiceContext& context, RequestTx& tx, const std::string& user_id,
                        const std::string& email, const std::string& kind, const json::object& body,
                        const std::string& default_path) {
  std::string secret = random_token();
  std::string challenge = string_field(body, "code_challenge");
  std::string method = lower(string_field(body, "code_challenge_method"));
  if (!challenge.empty() && method != "s256" && method != "plain") method = "s256";
  if (auto stored = tx.db().exec(
          "INSERT INTO auth.one_time_tokens (token_hash, user_id, kind, code_challenge,"
          " code_challenge_method, created_at_ms) VALUES ($1::bytea, $2::uuid, $3, $4, $5, "
          "$6::bigint)",
          {token_digest_param(secret), user_id, kind,
           challenge.empty() ? Param() : Param(challenge),
           challenge.empty() ? Param() : Param(method), std::to_string(tx.now_ms())});
      !stored) {
    return stored.error();
  }
  std::string column = kind == "recovery" ? "recovery_sent_at_ms" : "confirmation_sent_at_ms";
  if (auto marked =
          tx.db().exec("UPDATE auth.users SET " + column + " = $2::bigint WHERE id = $1::uuid",
                       {user_id, std::to_string(tx.now_ms())});
      !marked) {
    return marked.error();
  }
  if (!context.config.test_hooks) return Done{};
  std::string redirect = string_field(body, "redirect_to");
  if (redirect.empty()) {
    if (const auto* options = body.if_contains("options"); options && options->is_object()) {
      redirect = string_field(options->as_object(), "emailRedirectTo");
    }
  }
  if (!is_allowed_redirect(context.config, redirect)) {
    redirect = context.config.website_origin + default_path;
  }
  std::string link = redirect + (redirect.find('?') == std::string::npos ? "?" : "&");
  link += challenge.empty() ? "token_hash=" + secret + "&type=" + kind : "code=" + secret;
  if (auto kept =
          tx.db().exec("INSERT INTO auth.test_outbox (email, kind, link) VALUES ($1, $2, $3)",
                       {email, kind, link});
      !kept) {
    return kept.error();
  }
  return Done{};
}

Outcome<json::value> commit_with(RequestTx& tx, Outcome<json::value> answer) {
  if (!answer) return answer;
  if (auto done = tx.commit(); !done) return done.error();
  return answer;
}

Outcome<json::value> in_auth(ServiceContext& context,
                             const std::function<Outcome<json::value>(RequestTx&)>& work) {
  return context.in_transaction([&](RequestTx& tx) -> Outcome<json::value> {
    return commit_with(tx, work(tx));  // a request transaction starts as orvane_auth
  });
}

Outcome<json::value> sign_up(ServiceContext& context, const HttpRequest& request,
                             const json::object& body) {
  std::string email = lower(string_field(body, "email"));
  std::string password = string_field(body, "password");
  if (!valid_email(email)) return api_error(400, "validation_failed", kInvalidEmail);
  if (password.size() < kMinPassword || password.size() > kMaxPassword) {
    return api_error(422, "weak_password", kWeakPassword);
  }
  json::object metadata;
  if (const auto* data = body.if_contains("data"); data && data->is_object()) {
    metadata = data->as_object();
  } else if (const auto* options = body.if_contains("options"); options && options->is_object()) {
    if (const auto* d = options->as_object().if_contains("data"); d && d->is_object()) {
      metadata = d->as_object();
    }
  }
  if (auto fits = metadata_fits(metadata, context.config.metadata_bytes); !fits) {
    return fits.error();
  }
  // The limits come before the hash, which is the costly part; they count the address as
  // typed whether or not it has an account, so a refusal tells nothing either.
  auto admitted = in_auth(context, [&](RequestTx& tx) -> Outcome<json::value> {
    const auto& config = context.config;
    auto client = take_rate_slot(tx, {"signup_client", config.signups_per_client, kSignupWindowMs},
                                 request.client_address);
    if (!client) return client.error();
    if (*client > 0) return rate_limited(kRequestRateCode, *client);
    auto address =
        take_rate_slot(tx, {"signup_address", config.signups_per_address, kSignupWindowMs}, email);
    if (!address) return address.error();
    if (*address > 0) return rate_limited(kMailRateCode, *address);
    if (auto mail = take_rate_slot(tx, confirmation_mail(config), email); !mail) {
      return mail.error();
    }
    return json::value(nullptr);
  });
  if (!admitted) return admitted.error();
  std::string hash = context.hashing.run([&] { return hash_password(password); });
  return in_auth(context, [&](RequestTx& tx) -> Outcome<json::value> {
    auto existing = tx.db().exec(
        "SELECT id, email_confirmed_at IS NOT NULL FROM auth.users"
        " WHERE lower(email) = $1 FOR UPDATE",
        {email});
    if (!existing) return existing.error();
    if (existing->rows() == 1) {
      // Until an address is confirmed, nobody has proven it is theirs: the newest sign-up
      // replaces the password and metadata, and the links mailed before it stop working, so
      // a confirmation only ever confirms the sign-up it was mailed for.
      std::string user_id = existing->text(0, 0);
      if (existing->at(0, 1) != "t") {
        if (auto replaced =
                tx.db().exec("UPDATE auth.users SET password_hash = $2, user_metadata = $3::jsonb,"
                             " updated_at = now() WHERE id = $1::uuid",
                             {user_id, hash, json::serialize(metadata)});
            !replaced) {
          return replaced.error();
        }
        if (auto voided = void_links(tx, user_id); !voided) return voided.error();
        if (auto sent = send_link(context, tx, user_id, email, "signup", body, "/auth/callback");
            !sent) {
          return sent.error();
        }
      }
      // The same answer as for a new address, with no identity and no session, so that a
      // sign-up never tells whether an address has an account.
      auto stamp = tx.db().exec("SELECT gen_random_uuid()::text, to_jsonb(now())::text");
      if (!stamp) return stamp.error();
      json::object user;
      user["id"] = stamp->text(0, 0);
      user["aud"] = "authenticated";
      user["role"] = "authenticated";
      user["email"] = email;
      user["created_at"] = json::parse(stamp->at(0, 1));
      user["updated_at"] = json::parse(stamp->at(0, 1));
      user["user_metadata"] = json::object();
      user["identities"] = json::array();
      return json::value({{"user", user}, {"session", nullptr}});
    }
    auto created = tx.db().exec(
        "INSERT INTO auth.users (email, password_hash, user_metadata, email_confirmed_at)"
        " VALUES ($1, $2, $3::jsonb, CASE WHEN $4::boolean THEN now() END) RETURNING id",
        {email, hash, json::serialize(metadata), context.config.autoconfirm ? "true" : "false"});
    if (!created) return created.error();
    std::string user_id = created->text(0, 0);
    if (context.config.autoconfirm) {
      auto session = open_session(context, tx, user_id);
      if (!session) return session;
      json::value user = session->at("user");
      return json::value({{"user", user}, {"session", *session}});
    }
    if (auto sent = send_link(context, tx, user_id, email, "signup", body, "/auth/callback");
        !sent) {
      return sent.error();
    }
    auto user = user_json(tx, user_id);
    if (!user) return user;
    return json::value({{"user", *user}, {"session", nullptr}});
  });
}

Outcome<json::value> password_grant(ServiceContext& context, const json::object& body) {
  std::string email = lower(string_field(body, "email"));
  std::string password = string_field(body, "password");
  // The check runs between two short transactions, so that a sign-in waiting for its turn
  // at the hash gate holds no database connection.
  std::string user_id, stored;
  bool confirmed = false;
  auto looked_up = context.in_transaction([&](RequestTx& tx) -> Outcome<json::value> {
    auto found = tx.db().exec(
        "SELECT id, password_hash, email_confirmed_at IS NOT NULL FROM auth.users"
        " WHERE lower(email) = $1",
        {email});
    if (!found) return found.error();
    if (found->rows() == 1 && !found->is_null(0, 1)) {
      user_id = found->text(0, 0);
      stored = found->text(0, 1);
      confirmed = found->at(0, 2) == "t";
    }
    return json::value(nullptr);
  });
  if (!looked_up) return looked_up.error();
  bool matches = context.hashing.run([&] {
    // The dummy hash when the address is unknown: the same time either way.
    return verify_password(password, stored.empty() ? context.dummy_password_hash : stored);
  });
  if (stored.empty() || !matches) {
    return api_error(400, "invalid_credentials", kInvalidCredentials);
  }
  if (!confirmed) return api_error(400, "email_not_confirmed", kEmailNotConfirmed);
  return in_auth(context, [&](RequestTx& tx) -> Outcome<json::value> {
    // The password may have changed meanwhile; only the one just checked opens a session.
    auto still = tx.db().exec(
        "SELECT 1 FROM auth.users WHERE id = $1::uuid AND password_hash = $2"
        " AND email_confirmed_at IS NOT NULL FOR SHARE",
        {user_id, stored});
    if (!still) return still.error();
    if (still->rows() != 1) return api_error(400, "invalid_credentials", kInvalidCredentials);
    return open_session(context, tx, user_id);
  });
}

// Rotation: a refresh token is good once. Used again within the grace period (several windows
// sharing one stored session refresh at once) it answers a fresh pair; used again later it
// revokes the whole session, since someone else holds a copy.
Outcome<json::value> refresh_grant(ServiceContext& context, const json::object& body) {
  std::string token = string_field(body, "refresh_token");
  if (token.empty()) return api_error(400, "refresh_token_not_found", kRefreshNotFound);
  ApiError failure;
  bool failed = false;
  auto answer = in_auth(context, [&](RequestTx& tx) -> Outcome<json::value> {
    auto found = tx.db().exec(
        "SELECT r.session_id, r.used_at_ms, s.user_id, s.revoked_at_ms IS NOT NULL"
        " FROM auth.refresh_tokens r JOIN auth.sessions s ON s.id = r.session_id"
        " WHERE r.token_hash = $1::bytea FOR UPDATE OF r, s",
        {token_digest_param(token)});
    if (!found) return found.error();
    if (found->rows() != 1 || found->at(0, 3) == "t") {
      return api_error(400, "refresh_token_not_found", kRefreshNotFound);
    }
    std::string session_id = found->text(0, 0);
    std::string user_id = found->text(0, 2);
    if (!found->is_null(0, 1)) {
      int64_t used = std::stoll(found->text(0, 1));
      if (tx.now_ms() - used > context.config.refresh_grace_ms) {
        auto revoked =
            tx.db().exec("UPDATE auth.sessions SET revoked_at_ms = $2::bigint WHERE id = $1::uuid",
                         {session_id, std::to_string(tx.now_ms())});
        if (!revoked) return revoked.error();
        auto dropped = tx.db().exec("DELETE FROM auth.access_tokens WHERE session_id = $1::uuid",
                                    {session_id});
        if (!dropped) return dropped.error();
        // Committed with the revocation, then answered as the failure it is.
        failed = true;
        failure = api_error(400, "refresh_token_already_used", kRefreshReused);
        return json::value(nullptr);
      }
    } else {
      auto marked = tx.db().exec(
          "UPDATE auth.refresh_tokens SET used_at_ms = $2::bigint WHERE token_hash = $1::bytea",
          {token_digest_param(token), std::to_string(tx.now_ms())});
      if (!marked) return marked.error();
    }
    return new_tokens(context, tx, session_id, user_id);
  });
  if (answer && failed) return failure;
  return answer;
}

bool challenge_matches(const std::string& challenge, const std::string& method,
                       const std::string& verifier) {
  if (verifier.empty()) return false;
  if (method == "plain") return equal_constant_time(challenge, verifier);
  return equal_constant_time(challenge, sha256_base64url(verifier));
}

// Uses a one-time link secret: confirms the address and opens a session. `verifier` is set
// for the PKCE code form, whose secret only works with the matching code verifier.
Outcome<json::value> use_link(ServiceContext& context, const std::string& secret,
                              const std::vector<std::string>& kinds,
                              const std::optional<std::string>& verifier) {
  if (secret.empty()) return api_error(403, "otp_expired", kLinkExpired);
  return in_auth(context, [&](RequestTx& tx) -> Outcome<json::value> {
    auto found = tx.db().exec(
        "SELECT user_id, kind, code_challenge, coalesce(code_challenge_method, ''), created_at_ms,"
        " used_at_ms IS NOT NULL FROM auth.one_time_tokens WHERE token_hash = $1::bytea FOR UPDATE",
        {token_digest_param(secret)});
    if (!found) return found.error();
    if (found->rows() != 1) return api_error(403, "otp_expired", kLinkExpired);
    std::string kind = found->text(0, 1);
    bool is_code = !found->is_null(0, 2);
    int64_t age = tx.now_ms() - std::stoll(found->text(0, 4));
    int64_t lifetime = kind == "recovery" ? kRecoveryLinkMs : kSignupLinkMs;
    bool kind_ok = kinds.empty() || std::find(kinds.begin(), kinds.end(), kind) != kinds.end();
    if (found->at(0, 5) == "t" || age > lifetime || !kind_ok || is_code != verifier.has_value()) {
      return api_error(403, "otp_expired", kLinkExpired);
    }
    if (is_code && !challenge_matches(found->text(0, 2), found->text(0, 3), *verifier)) {
      return api_error(400, "bad_code_verifier", kBadCodeVerifier);
    }
    std::string user_id = found->text(0, 0);
    if (auto used = tx.db().exec(
            "UPDATE auth.one_time_tokens SET used_at_ms = $2::bigint WHERE token_hash = $1::bytea",
            {token_digest_param(secret), std::to_string(tx.now_ms())});
        !used) {
      return used.error();
    }
    // Either link proves the mailbox. Confirming the address ends every session opened before
    // and voids the other sign-up links; a recovery link ends every session opened before
    // (someone may hold a copy of one), and on an address never confirmed it also drops the
    // pending sign-up's password, which nobody has proven to be the owner's.
    auto account = tx.db().exec(
        "SELECT email_confirmed_at IS NULL FROM auth.users WHERE id = $1::uuid FOR UPDATE",
        {user_id});
    if (!account) return account.error();
    bool confirms = account->rows() == 1 && account->at(0, 0) == "t";
    bool recovery = kind == "recovery";
    if (confirms || recovery) {
      if (auto ended = end_sessions(tx, user_id); !ended) return ended.error();
    }
    if (confirms) {
      if (auto voided = void_links(tx, user_id, "signup"); !voided) return voided.error();
    }
    if (auto confirmed = tx.db().exec(
            "UPDATE auth.users SET email_confirmed_at = coalesce(email_confirmed_at, now()),"
            " password_hash = CASE WHEN $2::boolean THEN NULL ELSE password_hash END,"
            " updated_at = now() WHERE id = $1::uuid",
            {user_id, confirms && recovery ? "true" : "false"});
        !confirmed) {
      return confirmed.error();
    }
    return open_session(context, tx, user_id);
  });
}

Outcome<json::value> verify(ServiceContext& context, const json::object& body) {
  std::string type = string_field(body, "type");
  std::string secret = string_field(body, "token_hash");
  if (secret.empty()) secret = string_field(body, "token");
  std::vector<std::string> kinds;
  if (type == "signup" || type == "email") {
    kinds = {"signup"};
  } else if (type == "recovery" || type == "invite" || type == "email_change") {
    kinds = {type};
  } else {
    return api_error(403, "otp_expired", kLinkExpired);
  }
  return use_link(context, secret, kinds, std::nullopt);
}

// Resend and recover answer the same whether or not the address has an account.
Outcome<json::value> mail_again(ServiceContext& context, const json::object& body,
                                const std::string& kind) {
  std::string email = lower(string_field(body, "email"));
  if (!valid_email(email)) return api_error(400, "validation_failed", kInvalidEmail);
  return in_auth(context, [&](RequestTx& tx) -> Outcome<json::value> {
    // The limit first and keyed by the address as typed: an unknown address waits exactly
    // like a known one.
    RateLimit limit =
        kind == "recovery" ? recovery_mail(context.config) : confirmation_mail(context.config);
    auto wait = take_rate_slot(tx, limit, email);
    if (!wait) return wait.error();
    if (*wait > 0) return rate_limited(kMailRateCode, *wait);
    auto found = tx.db().exec(
        "SELECT id, email_confirmed_at IS NOT NULL FROM auth.users WHERE lower(email) = $1"
        " FOR UPDATE",
        {email});
    if (!found) return found.error();
    if (found->rows() != 1) return json::value(json::object());
    if (kind == "signup" && found->at(0, 1) == "t") return json::value(json::object());
    auto sent = send_link(context, tx, found->text(0, 0), email, kind, body,
                          kind == "recovery" ? "/auth/reset" : "/auth/callback");
    if (!sent) return sent.error();
    return json::value(json::object());
  });
}

// Runs `work` with the user of the request's access token, as orvane_auth.
Outcome<json::value> with_user(
    ServiceContext& context, const HttpRequest& request,
    const std::function<Outcome<json::value>(RequestTx&, const std::string&)>& work) {
  auto bearer = bearer_token(request.header("authorization"));
  if (!bearer) return api_error(401, "no_authorization", kSignInRequired);
  return context.in_transaction([&](RequestTx& tx) -> Outcome<json::value> {
    auto uid = tx.authenticate(*bearer);
    if (!uid) return uid.error();
    return commit_with(tx, work(tx, *uid));
  });
}

Outcome<json::value> update_user(ServiceContext& context, const HttpRequest& request,
                                 const json::object& body) {
  std::optional<std::string> hash;
  if (const auto* password = body.if_contains("password")) {
    if (!password->is_string() || password->as_string().size() < kMinPassword ||
        password->as_string().size() > kMaxPassword) {
      return api_error(422, "weak_password", kWeakPassword);
    }
    // Only a signed-in caller gets a hash made: the session is checked first, in a
    // transaction of its own, since the hash is made outside any.
    auto signed_in = with_user(context, request, [](RequestTx&, const std::string&) {
      return Outcome<json::value>(json::value(nullptr));
    });
    if (!signed_in) return signed_in.error();
    hash = context.hashing.run([&] { return hash_password(std::string(password->as_string())); });
  }
  std::optional<std::string> metadata;
  if (const auto* data = body.if_contains("data")) {
    if (!data->is_object()) return api_error(400, "validation_failed", "data must be an object");
    metadata = json::serialize(*data);
  }
  return with_user(
      context, request, [&](RequestTx& tx, const std::string& uid) -> Outcome<json::value> {
        if (const auto* data = body.if_contains("data")) {
          auto fits =
              merged_metadata_fits(tx, uid, data->as_object(), context.config.metadata_bytes);
          if (!fits) return fits.error();
        }
        auto updated = tx.db().exec(
            "UPDATE auth.users SET password_hash = coalesce($2, password_hash),"
            " user_metadata = user_metadata || coalesce($3::jsonb, '{}'::jsonb), updated_at = now()"
            " WHERE id = $1::uuid",
            {uid, hash, metadata});
        if (!updated) return updated.error();
        if (hash) {
          // A new password ends every other session: the change is often made because
          // someone else may know the old one.
          auto current = session_of(tx, *bearer_token(request.header("authorization")));
          if (!current) return current.error();
          if (auto ended = end_sessions(tx, uid, *current); !ended) return ended.error();
        }
        return user_json(tx, uid);
      });
}

Outcome<json::value> sign_out(ServiceContext& context, const HttpRequest& request) {
  auto bearer = bearer_token(request.header("authorization"));
  std::string scope = request.query_value("scope").value_or("local");
  return with_user(
      context, request, [&](RequestTx& tx, const std::string& uid) -> Outcome<json::value> {
        auto current = session_of(tx, *bearer);
        if (!current) return current.error();
        if (scope == "global" || scope == "others") {
          auto ended =
              end_sessions(tx, uid, scope == "others" ? std::optional(*current) : std::nullopt);
          if (!ended) return ended.error();
          return json::value(nullptr);
        }
        auto revoked =
            tx.db().exec("UPDATE auth.sessions SET revoked_at_ms = $2::bigint WHERE id = $1::uuid",
                         {*current, std::to_string(tx.now_ms())});
        if (!revoked) return revoked.error();
        return json::value(nullptr);
      });
}

std::string with_query(const std::string& url, const std::string& query) {
  return url + (url.find('?') == std::string::npos ? "?" : "&") + query;
}

std::string percent_encode(const std::string& text) {
  static constexpr char digits[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += digits[c >> 4];
      out += digits[c & 15];
    }
  }
  return out;
}

// An outside app asks for access: the request is recorded and the browser sent to the
// consent page on the website.
HttpResponse oauth_authorize(ServiceContext& context, const HttpRequest& request) {
  std::string client = request.query_value("client_id").value_or("");
  std::string redirect = request.query_value("redirect_uri").value_or("");
  auto made = in_auth(context, [&](RequestTx& tx) -> Outcome<json::value> {
    auto known =
        tx.db().exec("SELECT 1 FROM auth.oauth_clients WHERE id = $1 AND $2 = ANY (redirect_uris)",
                     {client, redirect});
    if (!known) return known.error();
    if (known->rows() != 1) return api_error(400, "invalid_client", kUnknownClient);
    auto stored = tx.db().exec(
        "INSERT INTO auth.oauth_authorizations (client_id, redirect_uri, scope, state,"
        " code_challenge, created_at_ms) VALUES ($1, $2, $3, $4, $5, $6::bigint) RETURNING id",
        {client, redirect, request.query_value("scope").value_or(""), request.query_value("state"),
         request.query_value("code_challenge"), std::to_string(tx.now_ms())});
    if (!stored) return stored.error();
    return json::value(stored->text(0, 0));
  });
  if (!made) return error_response(made.error());
  HttpResponse response{302, "", {}, ""};
  response.headers.emplace_back(
      "Location", context.config.website_origin +
                      "/oauth/consent?authorization_id=" + std::string(made->as_string()));
  return response;
}

Outcome<json::value> oauth_details(ServiceContext& context, const HttpRequest& request,
                                   const std::string& id) {
  return with_user(
      context, request, [&](RequestTx& tx, const std::string& uid) -> Outcome<json::value> {
        // The first signed-in viewer claims the request; nobody else sees it afterwards.
        auto found = tx.db().exec(
            "UPDATE auth.oauth_authorizations a SET user_id = coalesce(a.user_id, $2::uuid)"
            " FROM auth.oauth_clients c, auth.users u"
            " WHERE a.id = $1::uuid AND c.id = a.client_id AND u.id = $2::uuid AND a.status = "
            "'pending'"
            " AND a.created_at_ms > $3::bigint AND coalesce(a.user_id, $2::uuid) = $2::uuid"
            " RETURNING a.redirect_uri, a.scope, c.id, c.name, u.email,"
            " EXISTS (SELECT 1 FROM auth.oauth_consents k WHERE k.user_id = $2::uuid"
            "         AND k.client_id = a.client_id AND k.scope = a.scope)",
            {id, uid, std::to_string(tx.now_ms() - kAuthorizationMs)});
        if (!found) {
          if (found.error().code == "22P02")
            return api_error(404, "not_found", kAuthorizationUnknown);
          return found.error();
        }
        if (found->rows() != 1) return api_error(404, "not_found", kAuthorizationUnknown);
        json::object answer;
        answer["authorization_id"] = id;
        answer["redirect_uri"] = found->text(0, 0);
        answer["scope"] = found->text(0, 1);
        answer["client"] = json::object{{"id", found->text(0, 2)}, {"name", found->text(0, 3)}};
        answer["user"] = json::object{{"id", uid}, {"email", found->text(0, 4)}};
        answer["consent_required"] = found->at(0, 5) != "t";
        return json::value(std::move(answer));
      });
}

Outcome<json::value> oauth_consent(ServiceContext& context, const HttpRequest& request,
                                   const std::string& id, const json::object& body) {
  std::string action = string_field(body, "action");
  if (action != "approve" && action != "deny") {
    return api_error(400, "validation_failed", "action must be approve or deny");
  }
  return with_user(
      context, request, [&](RequestTx& tx, const std::string& uid) -> Outcome<json::value> {
        std::string code = random_token();
        auto found = tx.db().exec(
            "UPDATE auth.oauth_authorizations SET status = $3,"
            " code_hash = CASE WHEN $3 = 'approved' THEN $4::bytea END"
            " WHERE id = $1::uuid AND user_id = $2::uuid AND status = 'pending' AND created_at_ms "
            "> $5::bigint"
            " RETURNING redirect_uri, state, client_id, scope",
            {id, uid, action == "approve" ? "approved" : "denied", token_digest_param(code),
             std::to_string(tx.now_ms() - kAuthorizationMs)});
        if (!found) {
          if (found.error().code == "22P02")
            return api_error(404, "not_found", kAuthorizationUnknown);
          return found.error();
        }
        if (found->rows() != 1) return api_error(404, "not_found", kAuthorizationUnknown);
        std::string state =
            found->is_null(0, 1) ? "" : "&state=" + percent_encode(found->text(0, 1));
        std::string redirect;
        if (action == "approve") {
          auto consent = tx.db().exec(
              "INSERT INTO auth.oauth_consents (user_id, client_id, scope) VALUES ($1::uuid, $2, "
              "$3)"
              " ON CONFLICT (user_id, client_id) DO UPDATE SET scope = EXCLUDED.scope",
              {uid, found->text(0, 2), found->text(0, 3)});
          if (!consent) return consent.error();
          redirect = with_query(found->text(0, 0), "code=" + code + state);
        } else {
          redirect = with_query(found->text(0, 0), "error=access_denied" + state);
        }
        return json::value({{"redirect_url", redirect}});
      });
}

}  // namespace

bool is_allowed_redirect(const ServiceConfig& config, const std::string& url) {
  if (url.empty()) return false;
  std::string origin = origin_of(url);
  if (!origin.starts_with("http://") && !origin.starts_with("https://")) return false;
  if (origin == lower(config.website_origin)) return true;
  return std::any_of(config.allowed_origins.begin(), config.allowed_origins.end(),
                     [&](const std::string& allowed) { return lower(allowed) == origin; });
}

HttpResponse handle_auth_request(ServiceContext& context, const HttpRequest& request,
                                 const std::string& path) {
  auto body = body_object(request);
  if (!body) return error_response(body.error());
  const std::string& method = request.method;
  if (path == "signup" && method == "POST")
    return outcome_response(sign_up(context, request, *body));
  if (path == "token" && method == "POST") {
    std::string grant = request.query_value("grant_type").value_or("");
    if (grant == "password") return outcome_response(password_grant(context, *body));
    if (grant == "refresh_token") return outcome_response(refresh_grant(context, *body));
    if (grant == "pkce") {
      return outcome_response(use_link(context, string_field(*body, "auth_code"), {},
                                       string_field(*body, "code_verifier")));
    }
    return error_response(api_error(400, "unsupported_grant_type", kUnsupportedGrant));
  }
  if (path == "verify" && method == "POST") return outcome_response(verify(context, *body));
  if (path == "resend" && method == "POST") {
    std::string type = string_field(*body, "type");
    if (type != "signup")
      return error_response(api_error(400, "validation_failed", "Unsupported resend type"));
    return outcome_response(mail_again(context, *body, "signup"));
  }
  if (path == "recover" && method == "POST") {
    return outcome_response(mail_again(context, *body, "recovery"));
  }
  if (path == "user" && method == "GET") {
    return outcome_response(with_user(context, request, [](RequestTx& tx, const std::string& uid) {
      return user_json(tx, uid);
    }));
  }
  if (path == "user" && method == "PUT")
    return outcome_response(update_user(context, request, *body));
  if (path == "logout" && method == "POST") {
    auto done = sign_out(context, request);
    if (!done) return error_response(done.error());
    return HttpResponse{204, "", {}, ""};
  }
  if (path == "authorize" && method == "GET") {
    return error_response(api_error(400, "validation_failed", kProviderDisabled));
  }
  if (path == "oauth/authorize" && method == "GET") return oauth_authorize(context, request);
  constexpr std::string_view prefix = "oauth/authorizations/";
  if (path.starts_with(prefix)) {
    std::string rest = path.substr(prefix.size());
    if (method == "GET" && rest.find('/') == std::string::npos) {
      return outcome_response(oauth_details(context, request, rest));
    }
    if (method == "POST" && rest.ends_with("/consent")) {
      return outcome_response(
          oauth_consent(context, request, rest.substr(0, rest.size() - 8), *body));
    }
  }
  return error_response(api_error(404, "not_found", "No such auth operation"));
}

}  // namespace orvane::service
