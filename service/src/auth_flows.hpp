// What the sign-in flows share: the account's session tokens, the user record, and the
// request transactions they run in. Each flow lives in a file of its own: the sessions
// (password and refresh grants, the user record, sign-out), the mailed links (sign-up,
// confirmation, resend, recovery) and the OAuth consent steps for outside apps.
#pragma once

#include <boost/json.hpp>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "http_server.hpp"
#include "outcome.hpp"
#include "request_tx.hpp"
#include "service_context.hpp"

namespace orvane::service {

inline constexpr size_t kMinPassword = 6;
inline constexpr size_t kMaxPassword = 1024;
inline constexpr const char* kUserNotFound = "User not found";

// Ends the user's sessions, all of them or all but `keep`.
Outcome<Done> end_sessions(RequestTx& tx, const std::string& user_id,
                           const std::optional<std::string>& keep = std::nullopt);
// The user record as the pages read it.
Outcome<boost::json::value> user_json(RequestTx& tx, const std::string& user_id);
// Runs a new pooled connection through the caller's check and the user record once: its
// engine process loads its catalogue caches and compiles the check's function on first use,
// which is then not paid by the first requests that arrive together.
void warm_connection(PgConnection& connection, const ServiceConfig& config);
// The record of the request's caller, checked and read in one round trip.
Outcome<boost::json::value> signed_in_user(ServiceContext& context, const HttpRequest& request);
// A new session for the user, answered in the session form with its first tokens.
Outcome<boost::json::value> open_session(ServiceContext& context, RequestTx& tx,
                                         const std::string& user_id);
// A new access token and refresh token for an existing session, in the session form.
Outcome<boost::json::value> new_tokens(ServiceContext& context, RequestTx& tx,
                                       const std::string& session_id, const std::string& user_id);

// Runs `work` in one request transaction as orvane_auth and commits what it answers.
Outcome<boost::json::value> in_auth(
    ServiceContext& context, const std::function<Outcome<boost::json::value>(RequestTx&)>& work);
// Commits when `answer` is a value; answers it (or the commit's failure).
Outcome<boost::json::value> commit_with(RequestTx& tx, Outcome<boost::json::value> answer);
// Runs `work` with the user of the request's access token, as orvane_auth, and commits.
Outcome<boost::json::value> with_user(
    ServiceContext& context, const HttpRequest& request,
    const std::function<Outcome<boost::json::value>(RequestTx&, const std::string&)>& work);

// The sessions flow.
Outcome<boost::json::value> password_grant(ServiceContext& context,
                                           const boost::json::object& body);
Outcome<boost::json::value> refresh_grant(ServiceContext& context, const boost::json::object& body);
Outcome<boost::json::value> read_user(ServiceContext& context, const HttpRequest& request);
Outcome<boost::json::value> update_user(ServiceContext& context, const HttpRequest& request,
                                        const boost::json::object& body);
Outcome<boost::json::value> sign_out(ServiceContext& context, const HttpRequest& request);

// The links flow.
Outcome<boost::json::value> sign_up(ServiceContext& context, const HttpRequest& request,
                                    const boost::json::object& body);
// Uses a one-time link secret of one of `kinds` (any when empty); `verifier` is set for the
// PKCE code form.
Outcome<boost::json::value> use_link(ServiceContext& context, const std::string& secret,
                                     const std::vector<std::string>& kinds,
                                     const std::optional<std::string>& verifier);
Outcome<boost::json::value> verify(ServiceContext& context, const boost::json::object& body);
// Resend ("signup") and recover ("recovery").
Outcome<boost::json::value> mail_again(ServiceContext& context, const boost::json::object& body,
                                       const std::string& kind);

// Google sign-in.
Outcome<boost::json::value> id_token_grant(ServiceContext& context,
                                           const boost::json::object& body);
HttpResponse google_authorize(ServiceContext& context, const HttpRequest& request);
HttpResponse google_callback(ServiceContext& context, const HttpRequest& request);

// The OAuth flow.
HttpResponse oauth_authorize(ServiceContext& context, const HttpRequest& request);
Outcome<boost::json::value> oauth_details(ServiceContext& context, const HttpRequest& request,
                                          const std::string& id);
Outcome<boost::json::value> oauth_consent(ServiceContext& context, const HttpRequest& request,
                                          const std::string& id, const boost::json::object& body);
// DELETE user/oauth/grants?client_id=: the caller's consent to that app (404 when none).
Outcome<boost::json::value> remove_oauth_consent(ServiceContext& context,
                                                 const HttpRequest& request);

}  // namespace orvane::service
