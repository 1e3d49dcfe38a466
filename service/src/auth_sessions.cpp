// The sessions flow: password and refresh grants, the user record, sign-out.
#include <boost/json.hpp>

#include "auth_api.hpp"
#include "auth_flows.hpp"
#include "crypto.hpp"
#include "service_context.hpp"
#include "text.hpp"
#include "user_metadata.hpp"

namespace orvane::service {

namespace json = boost::json;

namespace {

// The session an access token belongs to.
Outcome<std::string> session_of(RequestTx& tx, const std::string& bearer) {
  auto found =
      tx.db().exec("SELECT session_id FROM auth.access_tokens WHERE token_hash = $1::bytea",
                   {token_digest_param(bearer)});
  if (!found) return found.error();
  if (found->rows() != 1) return api_error(401, "bad_jwt", kSessionExpired);
  return found->text(0, 0);
}

}  // namespace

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

Outcome<json::value> read_user(ServiceContext& context, const HttpRequest& request) {
  return signed_in_user(context, request);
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

}  // namespace orvane::service
