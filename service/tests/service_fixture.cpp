/*
 * Starts one shared service for the whole test binary and gives tests helpers to reach it. A
 * global gtest environment, registered at static initialisation, starts a throwaway PostgreSQL
 * cluster, creates a database and launches the service with test hooks before any test runs. It
 * publishes the result through a file-local pointer that suite() hands out and TearDown clears.
 * Api wraps an HttpClient that adds the suite's key and a bearer token, and new_user chains
 * sign-up, the mail hook, verification and password sign-in into a ready account. own_service and
 * suite_config let a test start a second service on the same database with its own settings.
 */
#include "service_fixture.hpp"

#include <atomic>
#include <boost/url/parse.hpp>
#include <thread>

#include "crypto.hpp"

namespace orvane::service::testing {

namespace json = boost::json;

namespace {

// Null until SetUp has finished every step. An assertion that returns early leaves it null, so
// suite() aborts instead of handing out a half-built suite.
Suite* g_suite = nullptr;

// Shared by the suite's own service and by suite_config, so a second service starts from the same
// database, key, seal key and origins.
ServiceConfig config_for(const std::string& conninfo, const std::string& key,
                         const std::string& seal_key) {
  ServiceConfig config;
  config.seal_key = seal_key;
  config.conninfo = conninfo;
  config.publishable_key = key;
  config.test_hooks = true;
  config.allowed_origins = {"http://allowed.example"};
  // Every account of the suite signs up from this one address.
  config.signups_per_client = 1000000;
  return config;
}

class SuiteEnvironment : public ::testing::Environment {
 public:
  // Each ASSERT returns from SetUp when it fails. g_suite is set only at the end, after the
  // cluster, the database and the service have all started.
  void SetUp() override {
    auto* s = new Suite();
    auto cluster = PgCluster::start();
    ASSERT_TRUE(cluster.ok()) << cluster.error().message << ": " << cluster.error().details;
    s->cluster = std::move(*cluster);
    auto db = s->cluster->create_database("orvane_test");
    ASSERT_TRUE(db.ok()) << db.error().message;
    s->conninfo = *db;
    // The key is random per run, and Api::send puts it in the apikey header of every request that
    // does not bring its own.
    s->key = "test-" + random_hex(16);
    s->seal_key = random_hex(16);  // 32 bytes (of hexadecimal digits): a test's key
    StartOptions options;
    options.config = config_for(s->conninfo, s->key, s->seal_key);
    options.web_root = ORVANE_SERVICE_TEST_WEB_ROOT;
    auto running = start_service(options);
    ASSERT_TRUE(running.ok()) << running.error().message << ": " << running.error().details;
    s->service = std::move(*running);
    g_suite = s;
  }
  // The service is reset before the cluster, so it stops while its database is still up.
  void TearDown() override {
    if (!g_suite) return;
    g_suite->service.reset();
    g_suite->cluster.reset();  // stops the server and removes the folder
    delete g_suite;
    g_suite = nullptr;
  }
};

// Registering at namespace scope runs before main, so gtest calls SetUp before the first test.
// gtest takes ownership of the environment object.
const auto* const g_environment = ::testing::AddGlobalTestEnvironment(new SuiteEnvironment());

}  // namespace

// Gives the same settings as the shared service plus its website origin, which is read from the
// running service, so the suite must already be up.
ServiceConfig suite_config() {
  ServiceConfig config = config_for(suite().conninfo, suite().key, suite().seal_key);
  config.website_origin = suite().service->web_origin;
  return config;
}

Suite& suite() {
  if (!g_suite) std::abort();  // the environment failed to start; its assertion says why
  return *g_suite;
}

// A failed start is reported as a non-fatal failure and yields null, so a caller should check the
// pointer before using it.
std::unique_ptr<RunningService> own_service(const ConnectionLimits& limits,
                                            const ServiceConfig& config, const MailSettings& mail,
                                            bool website) {
  StartOptions options;
  options.config = config;
  options.mail = mail;
  options.serve_web = website;
  options.limits = limits;
  auto running = start_service(options);
  EXPECT_TRUE(running.ok()) << running.error().message << ": " << running.error().details;
  return running ? std::move(*running) : nullptr;
}

// `done` is checked before the clock, so a condition that already holds returns at once. Otherwise
// the loop sleeps 20 ms between polls and returns false at the first failed poll after the bound.
bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds safety) {
  auto until = std::chrono::steady_clock::now() + safety;
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

std::string unique_email(const std::string& label) {
  // Atomic, so tests on several threads never draw the same number. With the random suffix, a
  // label gives an address like user-3-<8 hex digits>@example.test.
  static std::atomic<int> counter{0};
  return label + "-" + std::to_string(++counter) + "-" + random_hex(4) + "@example.test";
}

std::string text_of(const HttpReply& reply, const char* key) {
  // An answer that is not an object, lacks the key, or holds a non-string there gives an empty
  // string.
  auto value = reply.json();
  if (!value.is_object() || !value.as_object().contains(key) || !value.at(key).is_string())
    return {};
  return std::string(value.at(key).as_string());
}

std::string random_uuid() {
  // The 32 hex digits are cut into groups of 8-4-4-4-12. Setting position 12, the first digit of
  // the third group, marks the value as version 4.
  std::string h = random_hex(16);
  h[12] = '4';
  return h.substr(0, 8) + "-" + h.substr(8, 4) + "-" + h.substr(12, 4) + "-" + h.substr(16, 4) +
         "-" + h.substr(20, 12);
}

std::string query_value(const std::string& url, const std::string& key) {
  auto at = url.find('?');
  if (at == std::string::npos) return {};
  // Drops the scheme and host, leaving the path and query in the origin form the parser takes.
  // `target` must outlive `parsed`, which only views it.
  std::string target = url.substr(url.find('/', url.find("://") + 3));
  auto parsed = boost::urls::parse_origin_form(target);  // a view of `target`
  if (!parsed) return {};
  for (auto param : parsed->params()) {
    // The first parameter with this key wins. A link without that key gives an empty string.
    if (param.key == key) return param.value;
  }
  return {};
}

Api::Api() : client_("127.0.0.1", suite().port()) {}
Api::Api(uint16_t port, const std::string& source) : client_("127.0.0.1", port, source) {}

HttpReply Api::send(const std::string& method, const std::string& path, const json::value& body,
                    const std::string& token, std::map<std::string, std::string> headers) {
  // A caller's own apikey header is kept, even a wrong one; only a missing header gets the suite
  // key.
  if (!headers.count("apikey")) headers["apikey"] = suite().key;
  if (!token.empty()) headers["authorization"] = "Bearer " + token;
  // A null body, the default, sends an empty body rather than the JSON text null.
  return client_.send(method, path, body.is_null() ? "" : json::serialize(body), headers);
}

HttpReply Api::send_exact(const std::string& method, const std::string& path,
                          const std::string& body,
                          const std::map<std::string, std::string>& headers) {
  return client_.send(method, path, body, headers);
}

HttpReply Api::rpc(const User& user, const std::string& name, const json::value& args) {
  return send("POST", "/rpc/v1/" + name, args, user.access_token);
}

HttpReply Api::table(const User& user, const std::string& table, const std::string& action,
                     const json::value& request) {
  return send("POST", "/rest/v1/" + table + "/" + action, request, user.access_token);
}

HttpReply Api::web(const User& user, const std::string& path, uint16_t web_port) {
  // Makes a fresh client for each call. A port of 0 means the suite's website listener.
  HttpClient client("127.0.0.1", web_port ? web_port : suite().web_port());
  return client.send(
      "POST", path, "{}",
      {{"authorization", "Bearer " + user.access_token}, {"content-type", "application/json"}});
}

std::string Api::last_link(const std::string& email) {
  // The mail hook answers with a JSON array, and its last entry is taken as the newest link.
  auto reply = client_.send("GET", "/__test/mail?email=" + email, "", {{"apikey", suite().key}});
  auto mails = reply.json();
  if (!mails.is_array() || mails.as_array().empty()) return {};
  return std::string(mails.as_array().back().at("link").as_string());
}

User Api::new_user(const std::string& label) {
  User user;
  user.email = unique_email(label);
  user.password = "secret-" + random_hex(6);
  // Each step uses EXPECT, so a failure is reported and the next step still runs. The tokens and
  // id stay empty if sign-in returned no object.
  auto signup =
      send("POST", "/auth/v1/signup", {{"email", user.email}, {"password", user.password}});
  EXPECT_EQ(signup.status, 200) << signup.body;
  std::string link = last_link(user.email);
  auto verified = send("POST", "/auth/v1/verify",
                       {{"type", "signup"}, {"token_hash", query_value(link, "token_hash")}});
  EXPECT_EQ(verified.status, 200) << verified.body;
  auto session = send("POST", "/auth/v1/token?grant_type=password",
                      {{"email", user.email}, {"password", user.password}});
  EXPECT_EQ(session.status, 200) << session.body;
  auto value = session.json();
  if (value.is_object()) {
    user.access_token = std::string(value.at("access_token").as_string());
    user.refresh_token = std::string(value.at("refresh_token").as_string());
    user.id = std::string(value.at("user").at("id").as_string());
  }
  return user;
}

}  // namespace orvane::service::testing
