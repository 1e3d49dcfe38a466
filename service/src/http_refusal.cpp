/*
 * Turns a refusal into a JSON error response whose body repeats the status, code and message, with
 * details left empty.
 */
#include "http_refusal.hpp"

#include <boost/json.hpp>

namespace orvane::service {

HttpResponse refusal_response(const Refusal& refusal) {
  boost::json::object body;
  body["status"] = refusal.status;
  body["code"] = refusal.code;
  body["message"] = refusal.message;
  body["details"] = "";
  return HttpResponse{refusal.status, "application/json", {}, boost::json::serialize(body)};
}

}  // namespace orvane::service
