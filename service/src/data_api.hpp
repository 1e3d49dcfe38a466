// The table interface (POST /rest/v1/<table>/<select|insert|update|delete>) and the
// procedure interface (POST /rpc/v1/<name>), both run as the signed-in caller.
#pragma once

#include <string>

#include "http_server.hpp"
#include "service_context.hpp"

namespace orvane::service {

HttpResponse handle_table_request(ServiceContext& context, const HttpRequest& request,
                                  const std::string& table, const std::string& action);
HttpResponse handle_procedure_call(ServiceContext& context, const HttpRequest& request,
                                   const std::string& name);

// Runs `work` as the caller named by the request's bearer token (401 without one), after
// checking that the table or procedure `kind`/`name` is not switched off by a test hook.
// The caller's check costs one round trip; `work` and the commit follow it.
Outcome<boost::json::value> as_caller(
    ServiceContext& context, const HttpRequest& request, const std::string& kind,
    const std::string& name,
    const std::function<Outcome<boost::json::value>(RequestTx&, const std::string&)>& work);

// Runs one statement as the caller, the check and the statement sent together: one round
// trip (a second with test hooks, which reads their state first).
Outcome<PgRows> run_as_caller(ServiceContext& context, const HttpRequest& request,
                              const std::string& kind, const std::string& name,
                              const Query& statement);

}  // namespace orvane::service
