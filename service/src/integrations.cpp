/*
 * Serves the integration routes for each provider connector: it picks the connector from the first
 * path segment, dispatches on action and method, and turns each Outcome into a JSON answer or
 * error object. Signed-in work goes through as_signed_in, which maps a 401 to unauthenticated. The
 * OAuth flow stores a digest of a one-time state in start, consumes it in oauth_return, and
 * upserts the connection with the exchanged token. Provider calls get the caller's token through
 * named_workspace and connection_token, and a reconnect_required failure flags the connection.
 * preview stores fetched content for a limited time, and save turns it into a note once.
 */
#include "integrations.hpp"

#include "auth_flows.hpp"
#include "crypto.hpp"
#include "data_api.hpp"
#include "text.hpp"

namespace orvane::service {

namespace json = boost::json;

namespace {

constexpr const char* kUnconfigured = "This connection is not available on this deployment";
constexpr const char* kUnauthenticated = "Sign in again to connect";
constexpr const char* kNoConnection = "Connect this workspace first";
constexpr const char* kPreviewExpired = "Preview again before saving";
constexpr const char* kFolderNotFound = "Choose a folder you can access";
constexpr const char* kNoSuchOperation = "No such connection operation";
constexpr const char* kSettingsPath = "/app/settings/connections";
constexpr const char* kNotePath = "/app/note?id=";

// Error object with ok set to false; for a 429 that carries details, those details also go out as
// the Retry-After header's value.
HttpResponse refusal_response(const ApiError& error) {
  json::object body{{"ok", false},
                    {"status", error.status},
                    {"code", error.code},
                    {"message", error.message},
                    {"details", error.details}};
  HttpResponse response{
      error.status, "application/json", {{"Cache-Control", "no-store"}}, json::serialize(body)};
  if (error.status == 429 && !error.details.empty()) {
    response.headers.emplace_back("Retry-After", error.details);
  }
  return response;
}

// Success goes out as 200 with no-store; only an object gains ok true, while an array or scalar is
// sent as it stands. The value is copied because the outcome is const.
HttpResponse answer(const Outcome<json::value>& outcome) {
  if (!outcome) return refusal_response(outcome.error());
  json::value value = *outcome;
  if (value.is_object()) value.as_object()["ok"] = true;
  return HttpResponse{
      200, "application/json", {{"Cache-Control", "no-store"}}, json::serialize(value)};
}

// Work as the signed-in caller; a missing or expired session is `unauthenticated`.
Outcome<json::value> as_signed_in(
    ServiceContext& context, const HttpRequest& request,
    const std::function<Outcome<json::value>(RequestTx&, const std::string&)>& work) {
  // Other failures, such as database errors or refusals from the work itself, pass through
  // unchanged.
  auto done = as_caller(context, request, "procedure", "integrations", work);
  if (!done && done.error().status == 401) {
    return import_refusal(401, "unauthenticated", kUnauthenticated);
  }
  return done;
}

// The same callback address is sent with the authorization URL and again with the code exchange,
// and both come from this one function.
std::string redirect_uri(const ServiceContext& context, const Connector& connector) {
  return context.config.website_origin + std::string(kIntegrationsPrefix) + connector.name +
         "/callback";
}

HttpResponse to_settings(const ServiceContext& context, const Connector& connector,
                         const std::string& outcome) {
  // An empty content type makes the session's reply_for() set no Content-Type header.
  HttpResponse response{302, "", {{"Cache-Control", "no-store"}}, ""};
  // For connector slack and outcome denied, the Location is the website origin followed by
  // /app/settings/connections?slack=denied.
  response.headers.emplace_back("Location", context.config.website_origin + kSettingsPath + "?" +
                                                connector.name + "=" + outcome);
  return response;
}

Outcome<json::value> list_workspaces(ServiceContext& context, const HttpRequest& request,
                                     const Connector& connector) {
  return as_signed_in(context, request, [&](RequestTx& tx, const std::string&) {
    // Ordered by creation time, then id, so the list, and the single-workspace fallback in
    // named_workspace that reads it, see a stable order.
    auto rows = tx.db().exec(
        "SELECT workspace_id, workspace_name, coalesce(provider_user_id, ''), reconnect_required"
        " FROM data.integration_connections WHERE provider = $1 ORDER BY created_at, workspace_id",
        {connector.name});
    if (!rows) return Outcome<json::value>(rows.error());
    json::array workspaces;
    for (int r = 0; r < rows->rows(); ++r) {
      // Column 3 is a boolean that arrives as text, where t means true.
      workspaces.push_back(connector.workspace_json(rows->text(r, 0), rows->text(r, 1),
                                                    rows->text(r, 2), rows->at(r, 3) == "t"));
    }
    return Outcome<json::value>(
        json::value({{"configured", true}, {"workspaces", std::move(workspaces)}}));
  });
}

// The token of the caller's connection to that workspace.
Outcome<std::string> connection_token(ServiceContext& context, const HttpRequest& request,
                                      const Connector& connector, const std::string& workspace) {
  auto found = as_signed_in(context, request, [&](RequestTx& tx, const std::string&) {
    auto rows = tx.db().exec(
        "SELECT access_token, reconnect_required FROM data.integration_connections"
        " WHERE provider = $1 AND workspace_id = $2",
        {connector.name, workspace});
    if (!rows) return Outcome<json::value>(rows.error());
    if (rows->rows() != 1) {
      // With one connection only, a request may leave the workspace out.
      return Outcome<json::value>(import_refusal(404, "reconnect_required", kNoConnection));
    }
    // A flagged connection answers 409 instead of handing out a token the provider has already
    // refused.
    if (rows->at(0, 1) == "t") {
      return Outcome<json::value>(import_refusal(409, "reconnect_required", kNoConnection));
    }
    return Outcome<json::value>(json::value(rows->text(0, 0)));
  });
  // The token travels through as_signed_in as a JSON string and is unwrapped here.
  if (!found) return found.error();
  return std::string(found->as_string());
}

// The provider refused the token: the connection is flagged until the user reconnects.
void flag_reconnect(ServiceContext& context, const HttpRequest& request, const Connector& connector,
                    const std::string& workspace) {
  (void)as_signed_in(context, request, [&](RequestTx& tx, const std::string&) {
    // The result of flagging is discarded by the caller, so the provider's error is what the
    // request answers either way.
    auto flagged = tx.db().exec(
        "UPDATE data.integration_connections SET reconnect_required = true, updated_at = now()"
        " WHERE provider = $1 AND workspace_id = $2",
        {connector.name, workspace});
    if (!flagged) return Outcome<json::value>(flagged.error());
    return Outcome<json::value>(json::value(true));
  });
}

// The workspace a request names, or the caller's only one of this provider.
Outcome<std::string> named_workspace(ServiceContext& context, const HttpRequest& request,
                                     const Connector& connector, const json::object& body) {
  // A named workspace is taken as is; connection_token then requires a matching connection row.
  std::string workspace = string_field(body, connector.workspace_key.c_str());
  if (!workspace.empty()) return workspace;
  auto listed = list_workspaces(context, request, connector);
  if (!listed) return listed.error();
  const auto& all = listed->at("workspaces").as_array();
  // With none named, zero or several connections are refused as 400, so the client must name one.
  if (all.size() != 1) return import_refusal(400, "reconnect_required", kNoConnection);
  return std::string(all[0].at(connector.workspace_key).as_string());
}

// Runs a provider call with the connection's token, flagging the connection when the
// provider refuses it.
template <typename Call>
auto with_connection(ServiceContext& context, const HttpRequest& request,
                     const Connector& connector, const json::object& body, Call call)
    -> decltype(call(std::string())) {
  auto workspace = named_workspace(context, request, connector, body);
  // The result type must be constructible from ApiError, since these early returns convert errors
  // into it.
  if (!workspace) return workspace.error();
  auto token = connection_token(context, request, connector, *workspace);
  if (!token) return token.error();
  auto result = call(*token);
  // Only this code triggers the flag; connection_token's own reconnect_required refusals return
  // above, before call runs.
  if (!result && result.error().code == "reconnect_required") {
    flag_reconnect(context, request, connector, *workspace);
  }
  return result;
}

Outcome<json::value> start(ServiceContext& context, const HttpRequest& request,
                           const Connector& connector) {
  // The raw state goes to the provider in the URL and only its digest is stored, so oauth_return
  // digests the returned state to find the row.
  std::string state = random_token();
  auto stored = with_user(context, request, [&](RequestTx& tx, const std::string& uid) {
    auto inserted = tx.db().exec(
        "INSERT INTO auth.integration_states (state_hash, user_id, provider, created_at_ms)"
        " VALUES ($1::bytea, $2::uuid, $3, $4::bigint)",
        {token_digest_param(state), uid, connector.name, std::to_string(tx.now_ms())});
    if (!inserted) return Outcome<json::value>(inserted.error());
    return Outcome<json::value>(json::value(true));
  });
  // with_user is used here rather than as_signed_in, so the 401 mapping is repeated by hand.
  if (!stored) {
    if (stored.error().status == 401) {
      return import_refusal(401, "unauthenticated", kUnauthenticated);
    }
    return stored.error();
  }
  return json::value({{"url", connector.authorize_url(state, redirect_uri(context, connector))}});
}

HttpResponse oauth_return(ServiceContext& context, const HttpRequest& request,
                          const Connector& connector) {
  std::string state = request.query_value("state").value_or("");
  // The state is used once, whatever the outcome.
  auto taken = in_auth(context, [&](RequestTx& tx) {
    // The DELETE consumes the row before any check, so a replayed state finds nothing; the
    // returned comparison is t only when the row was created within the last kConnectStateMs, and
    // a stale row is deleted all the same.
    auto rows = tx.db().exec(
        "DELETE FROM auth.integration_states WHERE state_hash = $1::bytea AND provider = $2"
        " RETURNING user_id, created_at_ms > $3::bigint",
        {token_digest_param(state), connector.name, std::to_string(tx.now_ms() - kConnectStateMs)});
    if (!rows) return Outcome<json::value>(rows.error());
    // No row and a stale row both give null, which becomes expired below; a database error becomes
    // failed.
    if (rows->rows() != 1 || rows->at(0, 1) != "t") return Outcome<json::value>(nullptr);
    return Outcome<json::value>(json::value(rows->text(0, 0)));
  });
  if (!taken) return to_settings(context, connector, "failed");
  if (!taken->is_string()) return to_settings(context, connector, "expired");
  std::string user_id(taken->as_string());
  // The provider's error is checked only after the state is consumed, so a denied attempt still
  // uses up its state.
  if (request.query_value("error")) return to_settings(context, connector, "denied");
  std::string code = request.query_value("code").value_or("");
  if (code.empty()) return to_settings(context, connector, "failed");
  auto account = connector.exchange(code, redirect_uri(context, connector));
  if (!account) return to_settings(context, connector, "failed");
  // The user comes from the stored state, not from the request, and the transaction becomes that
  // user before writing.
  auto saved = context.in_transaction([&](RequestTx& tx) -> Outcome<json::value> {
    if (auto caller = tx.become_caller(user_id); !caller) return caller.error();
    // The upsert on (user, provider, workspace) replaces the token and clears reconnect_required,
    // which is how a flagged connection is repaired; an empty provider user id is stored as null.
    auto upserted = tx.db().exec(
        "INSERT INTO data.integration_connections (user_id, provider, workspace_id,"
        " workspace_name, provider_user_id, access_token) VALUES ($1::uuid, $2, $3, $4, $5, $6)"
        " ON CONFLICT (user_id, provider, workspace_id) DO UPDATE SET"
        " workspace_name = EXCLUDED.workspace_name, provider_user_id = EXCLUDED.provider_user_id,"
        " access_token = EXCLUDED.access_token, reconnect_required = false, updated_at = now()",
        {user_id, connector.name, account->workspace_id, account->workspace_name,
         account->user_id.empty() ? Param() : Param(account->user_id), account->token});
    if (!upserted) return upserted.error();
    // The write counts only after this explicit commit; a commit failure redirects with failed.
    if (auto done = tx.commit(); !done) return done.error();
    return json::value(true);
  });
  return to_settings(context, connector, saved ? "connected" : "failed");
}

Outcome<json::value> disconnect(ServiceContext& context, const HttpRequest& request,
                                const Connector& connector, const json::object& body) {
  std::string workspace = string_field(body, connector.workspace_key.c_str());
  auto removed = as_signed_in(context, request, [&](RequestTx& tx, const std::string&) {
    auto rows = tx.db().exec(
        "DELETE FROM data.integration_connections WHERE provider = $1 AND workspace_id = $2"
        " RETURNING access_token",
        {connector.name, workspace});
    if (!rows) return Outcome<json::value>(rows.error());
    // A missing row is not an error: the answer reports removed false and no revocation is
    // attempted.
    if (rows->rows() != 1) return Outcome<json::value>(nullptr);
    return Outcome<json::value>(json::value(rows->text(0, 0)));
  });
  if (!removed) return removed.error();
  // Gone here whatever the provider says; the answer tells whether it confirmed.
  bool revoked = removed->is_string() && connector.revoke(std::string(removed->as_string()));
  return json::value({{"removed", removed->is_string()}, {"providerRevoked", revoked}});
}

Outcome<json::value> preview(ServiceContext& context, const HttpRequest& request,
                             const Connector& connector, const json::object& body) {
  // The workspace is resolved once and written into a copy of the body, so with_connection finds
  // it named and does not list workspaces again; the stored preview records it too.
  auto workspace = named_workspace(context, request, connector, body);
  if (!workspace) return workspace.error();
  json::object named = body;
  named[connector.workspace_key] = *workspace;
  auto content = with_connection(context, request, connector, named, [&](const std::string& token) {
    return connector.preview(token, body);
  });
  if (!content) return content.error();
  // The provider content is fetched before this transaction starts, so no transaction stays open
  // across the provider call.
  return as_signed_in(context, request, [&](RequestTx& tx, const std::string&) {
    // Old previews go as new ones come.
    if (auto swept = tx.db().exec("DELETE FROM data.integration_previews WHERE created_at_ms <"
                                  " $1::bigint",
                                  {std::to_string(tx.now_ms() - kPreviewLifetimeMs)});
        !swept) {
      return Outcome<json::value>(swept.error());
    }
    auto stored = tx.db().exec(
        "INSERT INTO data.integration_previews (provider, workspace_id, title, markdown,"
        " created_at_ms) VALUES ($1, $2, $3, $4, $5::bigint) RETURNING id",
        {connector.name, *workspace, content->title, content->markdown,
         std::to_string(tx.now_ms())});
    if (!stored) return Outcome<json::value>(stored.error());
    json::object shown{{"previewId", stored->text(0, 0)},
                       {"title", content->title},
                       {"markdown", content->markdown}};
    // A negative message_count marks content without a message count; such previews report canSave
    // and limitation instead of the count fields.
    if (content->message_count >= 0) {
      shown["messageCount"] = content->message_count;
      shown["truncated"] = content->truncated;
    } else {
      shown["canSave"] = true;
      shown["limitation"] = nullptr;
    }
    return Outcome<json::value>(json::value({{"preview", std::move(shown)}}));
  });
}

Outcome<json::value> save(ServiceContext& context, const HttpRequest& request,
                          const Connector& connector, const json::object& body) {
  std::string preview_id = string_field(body, "previewId");
  // An absent or non-string field becomes a null parameter, so the place check's IS NULL tests
  // skip that part.
  auto field_or_null = [&](const char* key) -> Param {
    const auto* v = body.if_contains(key);
    if (!v || !v->is_string()) return std::nullopt;
    return std::string(v->as_string());
  };
  Param workspace = field_or_null("workspaceId");
  Param folder = field_or_null("folderId");
  return as_signed_in(context, request, [&](RequestTx& tx, const std::string&) {
    // FOR UPDATE locks the preview row, so two saves of one preview run one after the other and
    // the second finds saved_doc_id set.
    auto found = tx.db().exec(
        "SELECT title, markdown, saved_doc_id, created_at_ms > $3::bigint FROM"
        " data.integration_previews WHERE provider = $1 AND id::text = $2 FOR UPDATE",
        {connector.name, preview_id, std::to_string(tx.now_ms() - kPreviewLifetimeMs)});
    if (!found) return Outcome<json::value>(found.error());
    // Unknown and expired ids both answer 410.
    if (found->rows() != 1 || found->at(0, 3) != "t") {
      return Outcome<json::value>(import_refusal(410, "preview_expired", kPreviewExpired));
    }
    // The note id is derived from the provider and preview id, so a repeated save names the same
    // note: preview 42 of slack becomes slack-42.
    std::string doc_id = connector.name + "-" + preview_id;
    auto note_url = json::value({{"noteUrl", kNotePath + percent_encode(doc_id)}});
    if (!found->is_null(0, 2)) return Outcome<json::value>(note_url);  // saved already
    // The place must be the caller's: a folder of the named workspace, or its root.
    if (workspace || folder) {
      // With only a folder, it must exist; with both, the folder must also belong to that
      // workspace; with only a workspace, it must exist.
      auto place = tx.db().exec(
          "SELECT ($1::text IS NULL OR EXISTS (SELECT 1 FROM data.workspaces WHERE id::text = "
          "$1)) AND ($2::text IS NULL OR EXISTS (SELECT 1 FROM data.folders WHERE id::text = $2"
          " AND ($1::text IS NULL OR workspace_id::text = $1)))",
          {workspace, folder});
      if (!place) return Outcome<json::value>(place.error());
      if (place->at(0, 0) != "t") {
        return Outcome<json::value>(import_refusal(404, "folder_not_found", kFolderNotFound));
      }
    }
    // rev 1 with equal created and updated times submits the note as a new document.
    json::object doc{
        {"id", doc_id},    {"title", found->text(0, 0)}, {"markdown", found->text(0, 1)},
        {"rev", 1},        {"createdAt", tx.now_ms()},   {"updatedAt", tx.now_ms()},
        {"deleted", false}};
    if (workspace) doc["workspaceId"] = *workspace;
    if (folder) doc["folderId"] = *folder;
    // The function takes an array and answers one result per document; only the first result is
    // checked, since one document was sent.
    auto pushed = tx.db().exec("SELECT api.push_documents($1::jsonb)::text",
                               {json::serialize(json::array{doc})});
    if (!pushed) return Outcome<json::value>(pushed.error());
    auto results = json::parse(pushed->at(0, 0));
    // A result that was not applied is refused as 409 with the results as details, and the preview
    // is left unmarked.
    if (!results.is_array() || results.as_array().empty() ||
        !results.as_array()[0].at("applied").as_bool()) {
      return Outcome<json::value>(
          api_error(409, "55000", "The note could not be written", json::serialize(results)));
    }
    // Marked in the same transaction as the push, so a later save finds saved_doc_id and returns
    // the link without pushing again.
    if (auto marked = tx.db().exec(
            "UPDATE data.integration_previews SET saved_doc_id = $2 WHERE id::text = $1",
            {preview_id, doc_id});
        !marked) {
      return Outcome<json::value>(marked.error());
    }
    return Outcome<json::value>(note_url);
  });
}

}  // namespace

ApiError import_refusal(int status, const std::string& code, const std::string& message) {
  return api_error(status, code, message);
}

HttpResponse handle_integration_request(ServiceContext& context, const HttpRequest& request,
                                        const std::string& rest) {
  // For rest slack/preview, name is slack and action is preview; for rest notion, find gives npos,
  // substr takes the whole string, and action stays empty.
  std::string name = rest.substr(0, rest.find('/'));
  std::string action = rest.size() > name.size() ? rest.substr(name.size() + 1) : "";
  Connector connector;
  if (name == "notion") {
    connector = notion_connector(context.config.notion);
  } else if (name == "slack") {
    connector = slack_connector(context.config.slack);
  } else {
    return refusal_response(api_error(404, "not_found", kNoSuchOperation));
  }
  const std::string& method = request.method;
  // An unconfigured provider still answers the listing GET, as configured false with no
  // workspaces; every other request to it gets 503.
  if (action.empty() && method == "GET" && !connector.settings->on()) {
    return answer(json::value({{"configured", false}, {"workspaces", json::array()}}));
  }
  if (!connector.settings->on()) {
    return refusal_response(api_error(503, connector.name + "_unconfigured", kUnconfigured));
  }
  // The callback is handled before body_object, so its outcome does not depend on the request
  // body.
  if (action == "callback" && method == "GET") return oauth_return(context, request, connector);
  auto body = body_object(request);
  if (!body) return refusal_response(body.error());
  if (action.empty() && method == "GET")
    return answer(list_workspaces(context, request, connector));
  if (action.empty() && method == "DELETE") {
    return answer(disconnect(context, request, connector, *body));
  }
  // Everything below must be a POST: a GET to slack/start, for example, ends here as 404.
  if (method != "POST") return refusal_response(api_error(404, "not_found", kNoSuchOperation));
  if (action == "start") return answer(start(context, request, connector));
  if (action == "preview") return answer(preview(context, request, connector, *body));
  if (action == "save") return answer(save(context, request, connector, *body));
  // search exists only on connectors that set it; for the others this action falls through to 404.
  if (action == "search" && connector.search) {
    return answer(
        with_connection(context, request, connector, *body,
                        [&](const std::string& token) { return connector.search(token, *body); }));
  }
  return refusal_response(api_error(404, "not_found", kNoSuchOperation));
}

}  // namespace orvane::service
