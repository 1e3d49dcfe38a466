/*
 * Answers the test-only requests chosen by path and method: reading mail links from
 * auth.test_outbox, setting or advancing the offset in app.test_clock, adding or removing a (kind,
 * name) pair in app.test_switched_off, and upserting a row in auth.oauth_clients. Each hook checks
 * its body fields first, then runs its single statement through as_service, which switches the
 * transaction to the service role and commits on success. Any other path or method is answered
 * 404.
 */
#include "test_hooks.hpp"

namespace orvane::service {

namespace json = boost::json;

namespace {

constexpr const char* kUnknownHook = "No such test hook";
constexpr const char* kBadHook = "The test hook request is not valid";

// The hooks' tables belong to the service's login role: the work runs as it, then commits.
Outcome<json::value> as_service(ServiceContext& context,
                                const std::function<Outcome<json::value>(RequestTx&)>& work) {
  return context.in_transaction([&](RequestTx& tx) -> Outcome<json::value> {
    // The role switch comes first, so the statement never runs as the requester; a failed switch
    // or statement returns before commit.
    if (auto own = tx.become_service(); !own) return own.error();
    auto answer = work(tx);
    if (!answer) return answer;
    if (auto done = tx.commit(); !done) return done.error();
    return answer;
  });
}

}  // namespace

HttpResponse handle_test_hook(ServiceContext& context, const HttpRequest& request,
                              const std::string& path) {
  // The body is parsed before any path is matched, for every hook including the GET one, and a
  // parse error is answered as it is.
  auto body = body_object(request);
  if (!body) return error_response(body.error());
  if (path == "mail" && request.method == "GET") {
    // Without an email parameter the lookup uses an empty string.
    std::string email = request.query_value("email").value_or("");
    return outcome_response(as_service(context, [&](RequestTx& tx) -> Outcome<json::value> {
      // Emails compare case-insensitively on both sides; coalesce turns no rows into [] so the
      // answer is always a list, ordered by id.
      auto rows = tx.db().exec(
          "SELECT coalesce(jsonb_agg(jsonb_build_object('kind', kind, 'link', link,"
          " 'createdAt', created_at) ORDER BY id), '[]')::text FROM auth.test_outbox"
          " WHERE lower(email) = lower($1)",
          {email});
      if (!rows) return rows.error();
      return (json::parse(rows->at(0, 0)));
    }));
  }
  if (path == "clock" && request.method == "POST") {
    const auto* advance = body->if_contains("advanceMs");
    const auto* offset = body->if_contains("offsetMs");
    // At least one of the two must be given, and each given one must be a JSON integer.
    if ((advance && !advance->is_int64()) || (offset && !offset->is_int64()) ||
        (!advance && !offset)) {
      return error_response(api_error(400, "22023", kBadHook, "give advanceMs or offsetMs"));
    }
    // offsetMs sets the offset outright and wins when both are given; advanceMs adds to the stored
    // one. Example: offsetMs 5000, then advanceMs 1000, answers 6000. Both statements write only
    // the row with id 1.
    std::string sql =
        offset ? "INSERT INTO app.test_clock VALUES (1, $1::bigint) ON CONFLICT (id)"
                 " DO UPDATE SET offset_ms = EXCLUDED.offset_ms RETURNING offset_ms"
               : "INSERT INTO app.test_clock VALUES (1, $1::bigint) ON CONFLICT (id)"
                 " DO UPDATE SET offset_ms = app.test_clock.offset_ms + EXCLUDED.offset_ms"
                 " RETURNING offset_ms";
    std::string value = std::to_string(offset ? offset->as_int64() : advance->as_int64());
    return outcome_response(as_service(context, [&](RequestTx& tx) -> Outcome<json::value> {
      auto rows = tx.db().exec(sql, {value});
      if (!rows) return rows.error();
      return (json::value({{"offsetMs", std::stoll(rows->text(0, 0))}}));
    }));
  }
  if (path == "switch" && request.method == "POST") {
    const auto* kind = body->if_contains("kind");
    const auto* name = body->if_contains("name");
    const auto* off = body->if_contains("off");
    if (!kind || !kind->is_string() || !name || !name->is_string() || !off || !off->is_bool()) {
      return error_response(api_error(400, "22023", kBadHook, "give kind, name and off"));
    }
    // ON CONFLICT DO NOTHING makes switching the same pair off twice harmless; switching back on
    // deletes the pair, which is likewise harmless when it is absent.
    std::string sql =
        off->as_bool() ? "INSERT INTO app.test_switched_off VALUES ($1, $2) ON CONFLICT DO NOTHING"
                       : "DELETE FROM app.test_switched_off WHERE kind = $1 AND name = $2";
    std::vector<Param> params = {std::string(kind->as_string()), std::string(name->as_string())};
    return outcome_response(as_service(context, [&](RequestTx& tx) -> Outcome<json::value> {
      auto rows = tx.db().exec(sql, params);
      if (!rows) return rows.error();
      return (json::value({{"off", off->as_bool()}}));
    }));
  }
  if (path == "oauth-clients" && request.method == "POST") {
    const auto* id = body->if_contains("id");
    const auto* name = body->if_contains("name");
    const auto* uris = body->if_contains("redirect_uris");
    if (!id || !id->is_string() || !name || !name->is_string() || !uris || !uris->is_array()) {
      return error_response(api_error(400, "22023", kBadHook, "give id, name and redirect_uris"));
    }
    // redirect_uris travel as one JSON text and are expanded into an array in SQL; an existing
    // client with the same id has its name and addresses replaced.
    std::vector<Param> params = {std::string(id->as_string()), std::string(name->as_string()),
                                 json::serialize(*uris)};
    return outcome_response(as_service(context, [&](RequestTx& tx) -> Outcome<json::value> {
      auto rows = tx.db().exec(
          "INSERT INTO auth.oauth_clients (id, name, redirect_uris) VALUES ($1, $2,"
          " ARRAY(SELECT jsonb_array_elements_text($3::jsonb))) ON CONFLICT (id) DO UPDATE"
          " SET name = EXCLUDED.name, redirect_uris = EXCLUDED.redirect_uris",
          params);
      if (!rows) return rows.error();
      return (json::value({{"id", params[0].value()}}));
    }));
  }
  return error_response(api_error(404, "not_found", kUnknownHook));
}

}  // namespace orvane::service
