// What every request handler of the service listener shares: its settings, the catalogue,
// the connection pool. Nothing in it changes between requests.
#pragma once

#include <boost/json.hpp>
#include <chrono>
#include <functional>
#include <string>

#include "catalogue.hpp"
#include "hash_gate.hpp"
#include "http_server.hpp"
#include "outcome.hpp"
#include "pg.hpp"
#include "request_tx.hpp"
#include "service_config.hpp"

namespace orvane::service {

struct ServiceContext {
  ServiceConfig config;
  Catalogue catalogue;
  PgPool pool;
  std::string dummy_password_hash;  // verified against when an address is unknown
  HashGate hashing;                 // every password hash and check runs through it
  // Called after a transaction that queued mail committed: this server's sender (when it has
  // one) looks at once instead of at its next round. Set before the first request.
  std::function<void()> on_mail_queued;
  void mail_queued() const {
    if (on_mail_queued) on_mail_queued();
  }

  // The same for an account queued for deletion and this server's purge.
  std::function<void()> on_deletion_queued;
  void deletion_queued() const {
    if (on_deletion_queued) on_deletion_queued();
  }

  ServiceContext(ServiceConfig c, Catalogue cat);

  // Runs `work` in one request transaction on a pooled connection.
  Outcome<boost::json::value> in_transaction(
      const std::function<Outcome<boost::json::value>(RequestTx&)>& work);
};

inline constexpr std::chrono::milliseconds kPoolWait{10000};

// The answer forms: a JSON value, or the error object {status, code, message, details}.
HttpResponse json_response(int status, const boost::json::value& value);
HttpResponse error_response(const ApiError& error);
HttpResponse outcome_response(const Outcome<boost::json::value>& outcome, int ok_status = 200);

// The request body as a JSON object (an empty body reads as {}).
Outcome<boost::json::object> body_object(const HttpRequest& request);
// A text field of a request body, or "" when it is missing or not text.
std::string string_field(const boost::json::object& body, const char* key);

}  // namespace orvane::service
