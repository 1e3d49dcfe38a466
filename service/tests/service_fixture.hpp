// The suite's one service: a throwaway PostgreSQL cluster, a database, and the service with
// its test hooks started in this process on loopback ports, with a random key per run.
#pragma once

#include <gtest/gtest.h>

#include <boost/json.hpp>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "service_main.hpp"
#include "testing/http_client.hpp"
#include "testing/pg_cluster.hpp"

namespace orvane::service::testing {

struct Suite {
  std::unique_ptr<PgCluster> cluster;
  std::string conninfo;
  std::string key;
  std::string seal_key;  // the suite's servers seal provider keys with it
  std::unique_ptr<RunningService> service;
  uint16_t port() const { return service->api_listener->port(); }
  uint16_t web_port() const { return service->web_listener->port(); }
};

Suite& suite();

// The suite's settings (its database, key, test hooks, website origin and a seal key; no
// --purge, whose thread would wait on the database beside the requests a test counts), the
// starting point of a second service's.
ServiceConfig suite_config();
// A second service on the suite's database, without a website listener unless `website`, for
// the tests that need settings or limits of a test's size; the shared one keeps its defaults.
std::unique_ptr<RunningService> own_service(const ConnectionLimits& limits = {},
                                            const ServiceConfig& config = suite_config(),
                                            const MailSettings& mail = {}, bool website = false);
// Polls `done` until it holds; false when the safety bound passed first.
bool wait_until(const std::function<bool()>& done,
                std::chrono::milliseconds safety = std::chrono::seconds(30));

// A signed-in account.
struct User {
  std::string email;
  std::string password;
  std::string id;
  std::string access_token;
  std::string refresh_token;
};

// Talks to the suite's service as a page would: the key in `apikey`, the token as bearer.
class Api {
 public:
  Api();
  // Another service on the suite's database (own_service), from a chosen loopback address
  // (any 127.x.y.z) so that a test can be several clients; empty: the system's choice.
  explicit Api(uint16_t port, const std::string& source = "");
  HttpReply send(const std::string& method, const std::string& path,
                 const boost::json::value& body = nullptr, const std::string& token = "",
                 std::map<std::string, std::string> headers = {});
  // A request exactly as given: this body, these headers and no others (no key is added).
  HttpReply send_exact(const std::string& method, const std::string& path, const std::string& body,
                       const std::map<std::string, std::string>& headers);
  HttpReply rpc(const User& user, const std::string& name, const boost::json::value& args);
  // A POST to the website listener (the suite's, or `web_port`'s) with the user's token.
  HttpReply web(const User& user, const std::string& path, uint16_t web_port = 0);
  HttpReply table(const User& user, const std::string& table, const std::string& action,
                  const boost::json::value& request);
  // The newest link mailed to an address, through the test hook.
  std::string last_link(const std::string& email);
  // Sign-up, confirmation through the mailed link, sign-in.
  User new_user(const std::string& label = "user");

 private:
  HttpClient client_;
};

std::string unique_email(const std::string& label);
// A text field of a JSON answer, or "" when it has none.
std::string text_of(const HttpReply& reply, const char* key);
// A query value of a link.
std::string query_value(const std::string& url, const std::string& key);
std::string random_uuid();

}  // namespace orvane::service::testing
