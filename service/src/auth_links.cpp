// The links flow: sign-up, the confirmation and reset links (the token-hash form and the
// PKCE code form), resend and recover, and where a link may send the browser.
#include <algorithm>
#include <boost/json.hpp>

#include "auth_api.hpp"
#include "auth_flows.hpp"
#include "crypto.hpp"
#include "mail.hpp"
#include "rate_limit.hpp"
#include "text.hpp"
#include "user_metadata.hpp"

namespace orvane::service {

namespace json = boost::json;

namespace {

constexpr int64_t kSignupLinkMs = 24 * 3600 * 1000;
constexpr int64_t kRecoveryLinkMs = 3600 * 1000;
constexpr int64_t kProviderCodeMs = 10 * 60 * 1000;  // a provider sign-in's code for the page
constexpr int64_t kSignupWindowMs = 3600 * 1000;
// Where a link goes when the request named no allowed address, under the website origin.
constexpr const char* kSignupLinkPath = "/auth/callback";
constexpr const char* kRecoveryLinkPath = "/auth/reset";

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

// Stores a one-time link secret for the user and queues its mail; with test hooks the link
// is also kept for /__test/mail.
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
  if (auto queued = queue_link_mail(tx, email, kind, link); !queued) return queued.error();
  if (!context.config.test_hooks) return Done{};
  if (auto kept =
          tx.db().exec("INSERT INTO auth.test_outbox (email, kind, link) VALUES ($1, $2, $3)",
                       {email, kind, link});
      !kept) {
    return kept.error();
  }
  return Done{};
}

bool challenge_matches(const std::string& challenge, const std::string& method,
                       const std::string& verifier) {
  if (verifier.empty()) return false;
  if (method == "plain") return equal_constant_time(challenge, verifier);
  return equal_constant_time(challenge, sha256_base64url(verifier));
}

}  // namespace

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
  auto answer = in_auth(context, [&](RequestTx& tx) -> Outcome<json::value> {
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
        if (auto sent = send_link(context, tx, user_id, email, "signup", body, kSignupLinkPath);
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
    if (auto sent = send_link(context, tx, user_id, email, "signup", body, kSignupLinkPath);
        !sent) {
      return sent.error();
    }
    auto user = user_json(tx, user_id);
    if (!user) return user;
    return json::value({{"user", *user}, {"session", nullptr}});
  });
  if (answer) context.mail_queued();  // committed: a sender may take it now
  return answer;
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
    int64_t lifetime = kind == "recovery" ? kRecoveryLinkMs
                       : kind == "oauth"  ? kProviderCodeMs
                                          : kSignupLinkMs;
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
  auto answer = in_auth(context, [&](RequestTx& tx) -> Outcome<json::value> {
    // The limit first and keyed by the address as typed: an unknown address waits exactly
    // like a known one.
    RateLimit limit =
        kind == "recovery" ? recovery_mail(context.config) : confirmation_mail(context.config);
    auto wait = take_rate_slot(tx, limit, email);
    if (!wait) return wait.error();
    if (*wait > 0) return rate_limited(kMailRateCode, *wait);
    auto found = tx.db().exec(
        "SELECT id, email_confirmed_at IS NOT NULL FROM auth.users WHERE lower(email) = $1"
        " AND deletion_requested_at_ms IS NULL FOR UPDATE",
        {email});
    if (!found) return found.error();
    if (found->rows() != 1) return json::value(json::object());
    if (kind == "signup" && found->at(0, 1) == "t") return json::value(json::object());
    auto sent = send_link(context, tx, found->text(0, 0), email, kind, body,
                          kind == "recovery" ? kRecoveryLinkPath : kSignupLinkPath);
    if (!sent) return sent.error();
    return json::value(json::object());
  });
  if (answer) context.mail_queued();
  return answer;
}

bool is_allowed_redirect(const ServiceConfig& config, const std::string& url) {
  if (url.empty()) return false;
  std::string origin = origin_of(url);
  if (!origin.starts_with("http://") && !origin.starts_with("https://")) return false;
  if (origin == lower(config.website_origin)) return true;
  return std::any_of(config.allowed_origins.begin(), config.allowed_origins.end(),
                     [&](const std::string& allowed) { return lower(allowed) == origin; });
}

}  // namespace orvane::service
