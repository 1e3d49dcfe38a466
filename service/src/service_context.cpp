/*
 * Builds the shared service state and the JSON helpers that handlers use to read request bodies
 * and write responses. in_transaction borrows a pooled connection, opens a RequestTx on it and
 * runs the given work inside.
 */
#include "service_context.hpp"

#include "crypto.hpp"

namespace orvane::service {

namespace json = boost::json;

namespace {
constexpr const char* kBodyNotJson = "The request body is not a JSON object";
}

// pool reads the member config, not c, so it relies on config being declared before pool.
// dummy_password_hash hashes a random value once, at start.
ServiceContext::ServiceContext(ServiceConfig c, Catalogue cat)
    : config(std::move(c)),
      catalogue(std::move(cat)),
      pool(config.conninfo, config.pool_size),
      dummy_password_hash(hash_password(random_hex(16))),
      hashing(config.hash_concurrency) {}

Outcome<json::value> ServiceContext::in_transaction(
    const std::function<Outcome<json::value>(RequestTx&)>& work) {
  // tx is destroyed before the lease, so an uncommitted transaction is rolled back before the
  // connection goes back.
  auto lease = pool.borrow(kPoolWait);
  if (!lease) return lease.error();
  auto tx = RequestTx::begin(**lease, config);
  if (!tx) return tx.error();
  return work(*tx);
}

HttpResponse json_response(int status, const json::value& value) {
  HttpResponse response;
  response.status = status;
  response.body = json::serialize(value);
  return response;
}

HttpResponse error_response(const ApiError& error) {
  json::object body;
  body["status"] = error.status;
  body["code"] = error.code;
  body["message"] = error.message;
  body["details"] = error.details;
  return json_response(error.status, body);
}

// ok_status applies only on success; an error answers with its own status.
HttpResponse outcome_response(const Outcome<json::value>& outcome, int ok_status) {
  if (!outcome) return error_response(outcome.error());
  return json_response(ok_status, *outcome);
}

Outcome<json::object> body_object(const HttpRequest& request) {
  // An empty body counts as an empty object. Malformed JSON or a non-object such as [] gives 400.
  if (request.body.empty()) return json::object();
  boost::system::error_code ec;
  json::value parsed = json::parse(request.body, ec);
  if (ec || !parsed.is_object()) return api_error(400, "22P02", kBodyNotJson);
  return std::move(parsed.as_object());
}

// A missing or non-string value gives an empty string, the same as "".
std::string string_field(const json::object& body, const char* key) {
  const auto* value = body.if_contains(key);
  return value && value->is_string() ? std::string(value->as_string()) : std::string();
}

}  // namespace orvane::service
