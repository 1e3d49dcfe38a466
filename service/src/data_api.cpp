/*
 * Serves the table and procedure interfaces. Each request's JSON body is checked against the
 * catalogue, turned into a parameterised statement, and run in a transaction started as the
 * bearer-token caller. run_as_caller sends the caller check and one statement together with commit
 * requested. as_caller instead starts the transaction with no statements, runs a callback with the
 * open transaction and the caller's user id, then commits if it succeeded. Both borrow a pooled
 * connection, and both answer with a missing-relation or missing-function error when a test hook
 * has switched the target off. Results go back as the engine's JSON text, never reparsed.
 */
#include "data_api.hpp"

#include <set>

#include "budgeted_rows.hpp"
#include "byok_sealing.hpp"
#include "table_query.hpp"

namespace orvane::service {

namespace json = boost::json;

namespace {

constexpr const char* kTableMissing = "relation does not exist";
constexpr const char* kProcedureMissing = "Could not find the function with the given arguments";
constexpr const char* kNotAllowed = "permission denied for table";
constexpr const char* kUnknownAction = "Unknown table action";

// Shaped like the engine's own error: status 404 with SQLSTATE 42P01, the undefined-table code.
ApiError table_missing(const std::string& table) {
  return api_error(404, "42P01", kTableMissing, "relation \"" + table + "\" does not exist");
}

// Lists the keys the caller sent, so the message shows the call as given rather than as declared:
// keys a and b give "function f(a, b)", and an empty object gives "function f()".
ApiError procedure_missing(const std::string& name, const json::object& args) {
  std::string given;
  for (const auto& field : args) {
    if (!given.empty()) given += ", ";
    given += std::string(field.key());
  }
  return api_error(404, "42883", kProcedureMissing, "function " + name + "(" + given + ")");
}

// The rows' JSON text joined as the engine wrote it, never parsed and written again.
std::string rows_as_array(const PgRows& rows) {
  // Reads only column 0 of each row; zero rows give "[]".
  std::string text = "[";
  for (int row = 0; row < rows.rows(); ++row) {
    if (row) text += ",";
    text += rows.at(row, 0);
  }
  text += "]";
  return text;
}

HttpResponse raw_json_response(int status, std::string text) {
  HttpResponse response;
  response.status = status;
  response.body = std::move(text);
  return response;
}

// Starts the request as its caller, with `statements` in the same round trip.
Outcome<CallerTx> start_as_caller(ServiceContext& context, PgConnection& db,
                                  const HttpRequest& request, const std::string& kind,
                                  const std::string& name, const std::vector<Query>& statements,
                                  bool commit) {
  // Without a bearer token the request stops with 401 before anything is sent to the engine.
  auto bearer = bearer_token(request.header("authorization"));
  if (!bearer) return api_error(401, "no_authorization", kSignInRequired);
  auto started =
      RequestTx::as_caller(db, context.config, {kind, name, *bearer}, statements, commit);
  if (!started) return started.error();
  // Test hooks may switch the table or procedure off: it then answers as a missing one.
  if (started->switched_off) {
    // Passes an empty object, so a switched-off procedure reports "function name()" whatever
    // arguments were sent.
    return kind == "table" ? table_missing(name) : procedure_missing(name, json::object());
  }
  return started;
}

}  // namespace

Outcome<json::value> as_caller(
    ServiceContext& context, const HttpRequest& request, const std::string& kind,
    const std::string& name,
    const std::function<Outcome<json::value>(RequestTx&, const std::string&)>& work) {
  // If no connection is borrowed within kPoolWait, the lease's error is returned as the answer.
  auto lease = context.pool.borrow(kPoolWait);
  if (!lease) return lease.error();
  auto started = start_as_caller(context, **lease, request, kind, name, {}, false);
  if (!started) return started.error();
  // The lease keeps the connection for the whole call. The commit runs only when `work` succeeds,
  // and an error from `work` or from the commit is returned unchanged.
  auto answer = work(started->tx, started->user_id);
  if (!answer) return answer;
  if (auto done = started->tx.commit(); !done) return done.error();
  return answer;
}

Outcome<PgRows> run_as_caller(ServiceContext& context, const HttpRequest& request,
                              const std::string& kind, const std::string& name,
                              const Query& statement) {
  auto lease = context.pool.borrow(kPoolWait);
  if (!lease) return lease.error();
  auto started = start_as_caller(context, **lease, request, kind, name, {statement}, true);
  if (!started) return started.error();
  // The single statement's result comes first in rows; commit was requested in that same call.
  return std::move(started->rows.front());
}

HttpResponse handle_table_request(ServiceContext& context, const HttpRequest& request,
                                  const std::string& table_name, const std::string& action_name) {
  // Maps the action word from the path to TableAction; "delete" maps to remove.
  static const std::map<std::string, TableAction> actions = {{"select", TableAction::select},
                                                             {"insert", TableAction::insert},
                                                             {"update", TableAction::update},
                                                             {"delete", TableAction::remove}};
  // Checks run in a fixed order: body, then table (404), action (404), permission (403), then the
  // statement. A malformed body therefore fails before the table name is looked up.
  auto body = body_object(request);
  if (!body) return error_response(body.error());
  const TableInfo* table = context.catalogue.table(table_name);
  if (!table) return error_response(table_missing(table_name));
  auto action = actions.find(action_name);
  if (action == actions.end()) return error_response(api_error(404, "PGRST", kUnknownAction));
  // Permission comes from the catalogue's flag for that action. A known table that does not grant
  // the action gets 403 with 42501, the engine's insufficient-privilege code.
  bool allowed = (action->second == TableAction::select && table->can_select) ||
                 (action->second == TableAction::insert && table->can_insert) ||
                 (action->second == TableAction::update && table->can_update) ||
                 (action->second == TableAction::remove && table->can_delete);
  if (!allowed) {
    return error_response(api_error(403, "42501", kNotAllowed, "table \"" + table_name + "\""));
  }
  // Built before any SQL runs: an unknown column or a bad filter never reaches the engine.
  auto statement = build_table_statement(*table, action->second, *body);
  if (!statement) return error_response(statement.error());

  // The answer is the rows' text, kept as the engine wrote it.
  if (action->second == TableAction::select) {
    // Reads are wrapped by within_budget with the configured answer_bytes. The original
    // statement's offset is passed to budgeted_response along with the rows.
    Statement read = within_budget(*statement, context.config.answer_bytes);
    auto rows = run_as_caller(context, request, "table", table_name, {read.sql, read.params});
    if (!rows) return error_response(rows.error());
    return budgeted_response(budgeted_rows(*rows), statement->offset);
  }
  auto rows =
      run_as_caller(context, request, "table", table_name, {statement->sql, statement->params});
  if (!rows) return error_response(rows.error());
  // Inserts answer 201, updates and deletes 200, each with the statement's returned rows as a JSON
  // array.
  return raw_json_response(action->second == TableAction::insert ? 201 : 200, rows_as_array(*rows));
}

namespace {

// The call of `procedure` with `args`: every argument one the procedure declares, every one
// without a default given, each bound as a parameter.
Outcome<Query> procedure_statement(const ProcedureInfo& procedure, const json::object& args) {
  // `given` tracks the body's keys, and each declared argument found removes its key. Any key left
  // at the end is one the procedure does not declare.
  std::set<std::string> given;
  for (const auto& field : args) given.insert(std::string(field.key()));
  std::string call;
  std::vector<Param> params;
  // Defaults are counted from the end: with 3 arguments and 1 default, arguments 0 and 1 are
  // required and argument 2 may be left out.
  size_t required = procedure.args.size() - procedure.defaults;
  for (size_t i = 0; i < procedure.args.size(); ++i) {
    const auto& arg = procedure.args[i];
    if (!given.count(arg.name)) {
      if (i < required) return procedure_missing(procedure.name, args);
      continue;
    }
    given.erase(arg.name);
    params.push_back(param_of(args.at(arg.name)));
    if (!call.empty()) call += ", ";
    // Uses named notation with the declared type as a cast. If arguments a and c are given, the
    // call reads a => $1::<type of a>, c => $2::<type of c>, numbered by the parameters pushed
    // rather than by declared position.
    call += quote_identifier(arg.name) + " => $" + std::to_string(params.size()) + "::" + arg.type;
  }
  if (!given.empty()) return procedure_missing(procedure.name, args);
  // to_jsonb(...)::text turns the result into one JSON text value that is passed through as is.
  return Query{"SELECT to_jsonb(api." + quote_identifier(procedure.name) + "(" + call + "))::text",
               std::move(params)};
}

std::string procedure_answer(const PgRows& rows) {
  // Anything other than exactly one non-null row answers JSON null.
  if (rows.rows() == 1 && !rows.is_null(0, 0)) return rows.text(0, 0);
  return "null";
}

// The provider key is sealed for its caller, so the caller is known first: one round trip
// more than other procedures. A server without a seal key has no key storage: the procedure
// answers as missing, which the pages show as not available.
HttpResponse call_with_sealed_key(ServiceContext& context, const HttpRequest& request,
                                  const ProcedureInfo& procedure, const json::object& args) {
  if (context.config.seal_key.empty()) {
    return error_response(procedure_missing(procedure.name, args));
  }
  std::string answer;
  auto done = as_caller(context, request, "procedure", procedure.name,
                        [&](RequestTx& tx, const std::string& uid) -> Outcome<json::value> {
                          // The key is sealed for the user id found when the transaction starts,
                          // so sealing can only happen inside the callback, after the caller
                          // check.
                          auto sealed = with_sealed_key(context.config.seal_key, uid, args);
                          if (!sealed) return sealed.error();
                          auto statement = procedure_statement(procedure, *sealed);
                          if (!statement) return statement.error();
                          // Runs on the caller's open transaction, which as_caller commits after
                          // this callback returns successfully.
                          auto rows = tx.db().exec(statement->sql, statement->params);
                          if (!rows) return rows.error();
                          answer = procedure_answer(*rows);
                          // The real answer leaves through the captured string; the null value
                          // returned only signals success.
                          return json::value(nullptr);
                        });
  if (!done) return error_response(done.error());
  return raw_json_response(200, std::move(answer));
}

}  // namespace

HttpResponse handle_procedure_call(ServiceContext& context, const HttpRequest& request,
                                   const std::string& name) {
  auto args = body_object(request);
  if (!args) return error_response(args.error());
  const ProcedureInfo* procedure = context.catalogue.procedure(name);
  if (!procedure) return error_response(procedure_missing(name, *args));
  // The sealed-key procedure takes the two-step path; every other procedure is built and run in
  // one round trip.
  if (name == kSealedKeyProcedure) return call_with_sealed_key(context, request, *procedure, *args);
  auto statement = procedure_statement(*procedure, *args);
  if (!statement) return error_response(statement.error());
  auto rows = run_as_caller(context, request, "procedure", name, *statement);
  if (!rows) return error_response(rows.error());
  return raw_json_response(200, procedure_answer(*rows));
}

}  // namespace orvane::service
