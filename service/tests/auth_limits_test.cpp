// The sign-in limits: resend and recover answer alike for every address, sign-ups are
// limited per address and per client, and password hashes run at most the bound at once.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "auth_api.hpp"
#include "crypto.hpp"
#include "service_fixture.hpp"

namespace orvane::service::testing {
namespace {

namespace json = boost::json;

// Moves the clock past every window the tests below count in.
void start_fresh_windows(Api& api) {
  ASSERT_EQ(api.send("POST", "/__test/clock", {{"advanceMs", 3601 * 1000}}).status, 200);
}

// What a refusal shows a caller; the wait in seconds is left out, since it follows the clock.
std::string refusal(const HttpReply& reply) {
  return std::to_string(reply.status) + " " + text_of(reply, "code") + " " +
         text_of(reply, "message").substr(0, std::string(kRateLimitLead).size());
}

TEST(AuthLimits, ResendAndRecoverAnswerTheSameForEveryAddress) {
  Api api;
  User confirmed = api.new_user("known");
  std::string unconfirmed = unique_email("pending");
  ASSERT_EQ(
      api.send("POST", "/auth/v1/signup", {{"email", unconfirmed}, {"password", "abcdef"}}).status,
      200);
  start_fresh_windows(api);
  const std::string addresses[] = {confirmed.email, unconfirmed, unique_email("nobody")};
  const std::string expected_refusal =
      "429 over_email_send_rate_limit " + std::string(kRateLimitLead);
  for (const char* route : {"resend", "recover"}) {
    for (const auto& email : addresses) {
      json::value body = {{"type", "signup"}, {"email", email}};
      auto first = api.send("POST", std::string("/auth/v1/") + route, body);
      EXPECT_EQ(first.status, 200) << route << " " << email << ": " << first.body;
      EXPECT_EQ(first.body, "{}") << route << " " << email;
      auto again = api.send("POST", std::string("/auth/v1/") + route, body);
      EXPECT_EQ(refusal(again), expected_refusal) << route << " " << email;
    }
  }
  // The interval over, each may ask again.
  ASSERT_EQ(api.send("POST", "/__test/clock", {{"advanceMs", 61000}}).status, 200);
  for (const auto& email : addresses) {
    EXPECT_EQ(api.send("POST", "/auth/v1/recover", {{"email", email}}).status, 200) << email;
  }
}

TEST(AuthLimits, SignUpsAreLimitedPerAddressWhetherOrNotItHasAnAccount) {
  Api api;
  User confirmed = api.new_user("limited");
  ServiceConfig config = suite_config();
  config.signups_per_address = 2;
  auto service = own_service({}, config);
  ASSERT_TRUE(service);
  Api limited(service->api_listener->port(), "127.0.0.1");
  start_fresh_windows(api);
  const std::string addresses[] = {confirmed.email, unique_email("fresh")};
  for (const auto& email : addresses) {
    for (int i = 0; i < 2; ++i) {
      auto accepted = limited.send("POST", "/auth/v1/signup",
                                   {{"email", email}, {"password", "pass-" + std::to_string(i)}});
      EXPECT_EQ(accepted.status, 200) << email << ": " << accepted.body;
    }
    auto refused =
        limited.send("POST", "/auth/v1/signup", {{"email", email}, {"password", "pass-x"}});
    EXPECT_EQ(refusal(refused), "429 over_email_send_rate_limit " + std::string(kRateLimitLead))
        << email;
  }
  // Another address is counted apart, and the window's end frees the first.
  EXPECT_EQ(limited
                .send("POST", "/auth/v1/signup",
                      {{"email", unique_email("other")}, {"password", "abcdef"}})
                .status,
            200);
  start_fresh_windows(api);
  EXPECT_EQ(
      limited.send("POST", "/auth/v1/signup", {{"email", addresses[1]}, {"password", "abcdef"}})
          .status,
      200);
}

TEST(AuthLimits, SignUpsAreLimitedPerClient) {
  Api api;
  ServiceConfig config = suite_config();
  config.signups_per_client = 3;
  auto service = own_service({}, config);
  ASSERT_TRUE(service);
  Api first_client(service->api_listener->port(), "127.0.0.2");
  Api second_client(service->api_listener->port(), "127.0.0.3");
  start_fresh_windows(api);
  auto sign_up = [](Api& client) {
    return client.send("POST", "/auth/v1/signup",
                       {{"email", unique_email("client")}, {"password", "abcdef"}});
  };
  for (int i = 0; i < 3; ++i) EXPECT_EQ(sign_up(first_client).status, 200) << i;
  auto refused = sign_up(first_client);
  EXPECT_EQ(refusal(refused), "429 over_request_rate_limit " + std::string(kRateLimitLead))
      << refused.body;
  EXPECT_EQ(sign_up(second_client).status, 200);
  start_fresh_windows(api);
  EXPECT_EQ(sign_up(first_client).status, 200);
}

// Waits for a condition the server reaches by itself; the bound is only a safety net.
template <typename Condition>
bool eventually(Condition condition) {
  auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > give_up) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

TEST(AuthLimits, ConcurrentSignUpsHashNoMoreThanTheBoundAtOnce) {
  constexpr size_t kBound = 2;
  constexpr size_t kSignUps = 8;
  ServiceConfig config = suite_config();
  config.hash_concurrency = kBound;
  auto service = own_service({}, config);
  ASSERT_TRUE(service);
  uint16_t port = service->api_listener->port();

  // Every hash is held where it starts; the requests pile up at the gate or in the hash.
  DerivationGauge& gauge = derivation_gauge();
  gauge.hold();
  std::vector<int> statuses(kSignUps, 0);
  std::vector<std::thread> clients;
  for (size_t i = 0; i < kSignUps; ++i) {
    clients.emplace_back([&, i] {
      Api client(port, "127.0.0.1");
      statuses[i] = client
                        .send("POST", "/auth/v1/signup",
                              {{"email", unique_email("burst")}, {"password", "abcdef"}})
                        .status;
    });
  }
  bool all_arrived =
      eventually([&] { return gauge.running() + service->context->hashing.waiting() >= kSignUps; });
  size_t running = gauge.running();
  gauge.release();
  for (auto& client : clients) client.join();
  ASSERT_TRUE(all_arrived) << "hashing " << gauge.running() << ", waiting "
                           << service->context->hashing.waiting();
  EXPECT_EQ(running, kBound) << "hashes running at once";
  for (size_t i = 0; i < kSignUps; ++i) EXPECT_EQ(statuses[i], 200) << i;
  EXPECT_EQ(gauge.running(), 0u);
}

TEST(AuthLimits, TheHealthCheckAnswersWhileEveryWorkerWaitsOnTheHashes) {
  ConnectionLimits limits;
  limits.workers = 2;
  ServiceConfig config = suite_config();
  config.hash_concurrency = 1;
  auto service = own_service(limits, config);
  ASSERT_TRUE(service);
  uint16_t port = service->api_listener->port();

  // Both workers taken: one sign-up hashing (held where the hash starts), one at the gate.
  DerivationGauge& gauge = derivation_gauge();
  gauge.hold();
  std::vector<std::thread> clients;
  for (int i = 0; i < 2; ++i) {
    clients.emplace_back([port] {
      Api client(port);
      client.send("POST", "/auth/v1/signup",
                  {{"email", unique_email("busy")}, {"password", "abcdef"}});
    });
  }
  bool taken =
      eventually([&] { return gauge.running() == 1 && service->context->hashing.waiting() == 1; });
  auto health = std::async(std::launch::async, [port] { return Api(port).send("GET", "/health"); });
  // The bound is only a safety net: queued behind the workers, the check would never answer
  // while the hashes are held.
  bool answered = health.wait_for(std::chrono::seconds(120)) == std::future_status::ready;
  gauge.release();
  for (auto& client : clients) client.join();
  ASSERT_TRUE(taken) << "hashing " << gauge.running() << ", waiting "
                     << service->context->hashing.waiting();
  ASSERT_TRUE(answered) << "the health check waited for a worker";
  EXPECT_EQ(health.get().status, 200);
}

TEST(AuthLimits, APasswordChangeIsHashedOnlyForASignedInCaller) {
  Api api;
  size_t before = derivation_gauge().started();
  for (const std::string& token : {std::string(), std::string("made-up-token")}) {
    auto refused = api.send("PUT", "/auth/v1/user", {{"password", "new-password"}}, token);
    EXPECT_EQ(refused.status, 401) << refused.body;
  }
  EXPECT_EQ(derivation_gauge().started(), before) << "a caller without a session had a hash made";
}

}  // namespace
}  // namespace orvane::service::testing
