// The session tokens, the user record and the transactions every sign-in flow runs in.
#include <boost/json.hpp>

#include "auth_api.hpp"
#include "auth_flows.hpp"
#include "crypto.hpp"

namespace orvane::service {

namespace json = boost::json;

namespace {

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
    " FROM auth.users u WHERE u.id = ";
constexpr const char* kUserById = "$1::uuid";
// The caller's own record, read in the pipeline that checked the token.
constexpr const char* kCallerById = "current_setting('orvane.uid')::uuid";

constexpr const char* kNobody = "00000000-0000-0000-0000-000000000000";

Outcome<json::value> parsed_user(const PgRows& rows) {
  if (rows.rows() != 1) return api_error(404, "user_not_found", kUserNotFound);
  return json::parse(rows.at(0, 0));
}

}  // namespace

// Ends the user's sessions, all of them or all but `keep`.
Outcome<Done> end_sessions(RequestTx& tx, const std::string& user_id,
                           const std::optional<std::string>& keep) {
  auto ended = tx.db().exec(
      "UPDATE auth.sessions SET revoked_at_ms = $2::bigint WHERE user_id = $1::uuid"
      " AND revoked_at_ms IS NULL AND id IS DISTINCT FROM $3::uuid",
      {user_id, std::to_string(tx.now_ms()), keep});
  if (!ended) return ended.error();
  return Done{};
}

Outcome<json::value> user_json(RequestTx& tx, const std::string& user_id) {
  auto rows = tx.db().exec(std::string(kUserJson) + kUserById, {user_id});
  if (!rows) return rows.error();
  return parsed_user(*rows);
}

void warm_connection(PgConnection& connection, const ServiceConfig& config) {
  // A token of nobody: the check fails, as it does for any request with such a token.
  (void)RequestTx::as_signed_in(connection, config, "", {});
  auto tx = RequestTx::begin(connection, config);
  if (tx) (void)user_json(*tx, kNobody);  // rolled back with tx
}

Outcome<json::value> signed_in_user(ServiceContext& context, const HttpRequest& request) {
  auto bearer = bearer_token(request.header("authorization"));
  if (!bearer) return api_error(401, "no_authorization", kSignInRequired);
  auto lease = context.pool.borrow(kPoolWait);
  if (!lease) return lease.error();
  auto read = RequestTx::as_signed_in(**lease, context.config, *bearer,
                                      {{std::string(kUserJson) + kCallerById, {}}});
  if (!read) return read.error();
  return parsed_user(read->rows.front());
}

// A new access token and refresh token for a session, answered in the session form.
Outcome<json::value> new_tokens(ServiceContext& context, RequestTx& tx,
                                const std::string& session_id, const std::string& user_id) {
  std::string access = random_token();
  std::string refresh = random_token();
  int64_t expires = tx.now_ms() + context.config.access_token_seconds * 1000;
  // The two tokens and the user record in one trip, inside the flow's transaction.
  auto stored = tx.db().pipeline(
      {{"INSERT INTO auth.access_tokens (token_hash, session_id, user_id, expires_at_ms)"
        " VALUES ($1::bytea, $2::uuid, $3::uuid, $4::bigint)",
        {token_digest_param(access), session_id, user_id, std::to_string(expires)}},
       {"INSERT INTO auth.refresh_tokens (token_hash, session_id, created_at_ms)"
        " VALUES ($1::bytea, $2::uuid, $3::bigint)",
        {token_digest_param(refresh), session_id, std::to_string(tx.now_ms())}},
       {std::string(kUserJson) + kUserById, {user_id}}});
  if (!stored) return stored.error();
  auto user = parsed_user((*stored)[2]);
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
  // An account whose deletion was asked for opens no session again, whatever proved who it
  // is (password, link, Google).
  auto session = tx.db().exec(
      "INSERT INTO auth.sessions (user_id, created_at_ms) SELECT id, $2::bigint FROM auth.users"
      " WHERE id = $1::uuid AND deletion_requested_at_ms IS NULL RETURNING id",
      {user_id, std::to_string(tx.now_ms())});
  if (!session) return session.error();
  if (session->rows() != 1) return api_error(403, "account_deleted", kAccountDeleted);
  return new_tokens(context, tx, session->text(0, 0), user_id);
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

}  // namespace orvane::service
