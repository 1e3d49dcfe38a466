// The OAuth flow for outside apps: the authorisation request, its details for the consent
// page, the consent itself, and its removal when the account disconnects the app.
#include <boost/json.hpp>

#include "auth_api.hpp"
#include "auth_flows.hpp"
#include "crypto.hpp"
#include "text.hpp"

namespace orvane::service {

namespace json = boost::json;

namespace {

constexpr int64_t kAuthorizationMs = 10 * 60 * 1000;
constexpr const char* kConsentUnknown = "This app has no consent to remove";

// One row per app: approving again renews it (and a revoked one starts afresh).
constexpr const char* kRecordGrant =
    "INSERT INTO data.oauth_grants AS g (client_id, client_name, scopes)"
    " VALUES ($1, $2, string_to_array($3, ' '))"
    " ON CONFLICT (user_id, client_id) DO UPDATE SET client_name = EXCLUDED.client_name,"
    " scopes = EXCLUDED.scopes, revoked_at = NULL, last_used_at = NULL,"
    " created_at = CASE WHEN g.revoked_at IS NULL THEN g.created_at ELSE now() END";

}  // namespace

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
            // The code carries what the user granted on the consent page (never wider than
            // asked); without a recorded grant, what was asked.
            "UPDATE auth.oauth_authorizations SET status = $3,"
            " code_hash = CASE WHEN $3 = 'approved' THEN $4::bytea END,"
            " code_scope = CASE WHEN $3 = 'approved' THEN coalesce(granted_scope, scope) END"
            " WHERE id = $1::uuid AND user_id = $2::uuid AND status = 'pending' AND created_at_ms "
            "> $5::bigint"
            " RETURNING redirect_uri, state, client_id, code_scope,"
            " (SELECT name FROM auth.oauth_clients c WHERE c.id = client_id)",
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
          // What the account's settings list, written as the account (its row policy).
          if (auto as = tx.become_caller(uid); !as) return as.error();
          auto listed =
              tx.db().exec(kRecordGrant, {found->text(0, 2), found->text(0, 4), found->text(0, 3)});
          if (!listed) return listed.error();
        } else {
          redirect = with_query(found->text(0, 0), "error=access_denied" + state);
        }
        return json::value({{"redirect_url", redirect}});
      });
}

// The auth server's side of disconnecting an app: its consent goes, and a code it was issued
// but has not exchanged is void, so the app must ask (and the user approve) again.
Outcome<json::value> remove_oauth_consent(ServiceContext& context, const HttpRequest& request) {
  std::string client = request.query_value("client_id").value_or("");
  return with_user(
      context, request, [&](RequestTx& tx, const std::string& uid) -> Outcome<json::value> {
        auto removed = tx.db().exec(
            "DELETE FROM auth.oauth_consents WHERE user_id = $1::uuid AND client_id = $2"
            " RETURNING client_id",
            {uid, client});
        if (!removed) return removed.error();
        if (removed->rows() == 0) return api_error(404, "not_found", kConsentUnknown);
        auto voided = tx.db().exec(
            "UPDATE auth.oauth_authorizations SET code_hash = NULL"
            " WHERE user_id = $1::uuid AND client_id = $2 AND code_hash IS NOT NULL",
            {uid, client});
        if (!voided) return voided.error();
        return json::value(nullptr);
      });
}

}  // namespace orvane::service
