// The listener against hostile clients: connections that send nothing or send slowly give
// way to new clients, a request that does not arrive in time is answered as late, one client
// address holds only so many connections, and every refusal is an error object.
#include <gtest/gtest.h>

#include <vector>

#include "http_refusal.hpp"
#include "raw_connection.hpp"
#include "service_fixture.hpp"

namespace orvane::service::testing {
namespace {

using std::chrono::milliseconds;

constexpr const char* kHealth = "GET /health HTTP/1.1\r\nHost: test\r\n\r\n";

void expect_refusal(const HttpReply& reply, const Refusal& refusal, const std::string& what) {
  EXPECT_EQ(reply.status, refusal.status) << what << ": " << reply.body;
  auto body = reply.json();
  ASSERT_TRUE(body.is_object()) << what << ": " << reply.body;
  EXPECT_EQ(body.at("code").as_string(), refusal.code) << what;
  EXPECT_EQ(body.at("message").as_string(), refusal.message) << what;
  EXPECT_EQ(body.at("status").as_int64(), refusal.status) << what;
}

std::vector<RawConnection> open_many(const std::string& source, uint16_t port, size_t count) {
  std::vector<RawConnection> out;
  for (size_t i = 0; i < count; ++i) {
    out.emplace_back(source, port);
    EXPECT_TRUE(out.back().connected()) << source << " #" << i;
  }
  return out;
}

TEST(Connections, IdleAndSlowClientsGiveWayToNewOnes) {
  ConnectionLimits limits;
  limits.max_connections = 24;
  limits.max_per_address = 0;
  // No deadline may pass during the test, however busy the machine: places are given up
  // only to newcomers here.
  limits.idle_limit = std::chrono::minutes(5);
  limits.header_deadline = std::chrono::minutes(5);
  auto service = own_service(limits);
  ASSERT_TRUE(service);
  uint16_t port = service->api_listener->port();

  // Every place taken: 16 connections that send nothing, then 8 that sent half a header.
  auto idle = open_many("127.0.0.2", port, 16);
  auto slow = open_many("127.0.0.3", port, 8);
  for (auto& connection : slow) connection.send("GET /health HTTP/1.1\r\nHost: te");
  // Each is admitted before the next (a kept-alive request over the last proves the order).
  RawConnection marker("127.0.0.4", port);
  ASSERT_TRUE(marker.send(kHealth));
  EXPECT_EQ(marker.read_reply().status, 200);  // it took the place of the first idle one

  // Kept open, so each newcomer finds every place taken.
  std::vector<std::unique_ptr<HttpClient>> newcomers;
  for (int i = 0; i < 7; ++i) {
    auto& fresh = *newcomers.emplace_back(std::make_unique<HttpClient>("127.0.0.1", port));
    auto health = fresh.send("GET", "/health");
    EXPECT_EQ(health.status, 200) << "new client " << i << ": " << health.body;
    EXPECT_EQ(health.body, R"({"ok":true})");
  }
  // The ones that waited longest gave way, each told so; the slow ones are still served.
  for (size_t i = 0; i < 8; ++i) {
    expect_refusal(idle[i].read_reply(), kServerFull, "idle #" + std::to_string(i));
  }
  for (size_t i = 0; i < slow.size(); ++i) {
    ASSERT_TRUE(slow[i].send("st\r\n\r\n"));
    EXPECT_EQ(slow[i].read_reply().status, 200) << "slow #" << i;
  }
}

TEST(Connections, LateRequestsAreAnsweredAsTimedOut) {
  ConnectionLimits limits;
  limits.idle_limit = milliseconds(800);
  limits.header_deadline = milliseconds(800);
  limits.body_deadline = milliseconds(800);
  auto service = own_service(limits);
  ASSERT_TRUE(service);
  uint16_t port = service->api_listener->port();

  struct Case {
    std::string what, first, trickle;  // sent at once, then a byte at a time until answered
  };
  const std::vector<Case> cases = {
      {"sends nothing", "", ""},
      {"a header that keeps coming", "GET /health HTTP/1.1\r\n", "X-Slow: aaaaaaaaaaaaaaaaaaaa"},
      {"a body that keeps coming",
       "POST /auth/v1/signup HTTP/1.1\r\nHost: t\r\nContent-Length: 100000\r\n\r\n{",
       "\"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"},
  };
  for (const auto& c : cases) {
    RawConnection connection("127.0.0.5", port);
    ASSERT_TRUE(connection.send(c.first)) << c.what;
    HttpClient fresh("127.0.0.1", port);
    EXPECT_EQ(fresh.send("GET", "/health").status, 200) << "a new client while one " << c.what;
    // Bytes keep coming, each well within any deadline, until the server answers (bounded,
    // as a safety net, at half a minute).
    for (size_t sent = 0;
         !c.trickle.empty() && sent < 600 && !connection.readable(milliseconds(50)); ++sent) {
      connection.send(c.trickle.substr(sent % c.trickle.size(), 1));
    }
    expect_refusal(connection.read_reply(), kRequestTimeout, c.what);
    connection.read_reply(milliseconds(10000));
    EXPECT_TRUE(connection.ended()) << c.what << ": closed after the answer";
  }

  // A kept-alive connection that stays quiet after its answer just ends.
  RawConnection kept("127.0.0.5", port);
  ASSERT_TRUE(kept.send(kHealth));
  EXPECT_EQ(kept.read_reply().status, 200);
  auto after = kept.read_reply();
  EXPECT_EQ(after.status, 0) << after.body;
  EXPECT_TRUE(kept.ended());
}

TEST(Connections, OneAddressHoldsOnlyItsShare) {
  ConnectionLimits limits;
  limits.max_per_address = 3;
  auto service = own_service(limits);
  ASSERT_TRUE(service);
  uint16_t port = service->api_listener->port();

  auto held = open_many("127.0.0.6", port, 3);
  held[2].send(kHealth);  // answered: the three are all admitted before the fourth comes
  EXPECT_EQ(held[2].read_reply().status, 200);
  RawConnection over("127.0.0.6", port);
  over.send(kHealth);
  expect_refusal(over.read_reply(), kAddressFull, "a fourth from one address");

  RawConnection other("127.0.0.7", port);
  ASSERT_TRUE(other.send(kHealth));
  EXPECT_EQ(other.read_reply().status, 200) << "another address is served";
  ASSERT_TRUE(held[0].send(kHealth));
  EXPECT_EQ(held[0].read_reply().status, 200) << "the ones admitted still are";
}

TEST(Connections, OversizedRequestsAreErrorObjects) {
  ConnectionLimits limits;
  limits.header_limit = 4096;
  limits.body_limit = 1024;
  auto service = own_service(limits);
  ASSERT_TRUE(service);
  uint16_t port = service->api_listener->port();
  struct Case {
    std::string what, bytes;
    const Refusal* refusal;
  };
  const std::vector<Case> cases = {
      {"a body over the limit, sent whole",
       "POST /auth/v1/signup HTTP/1.1\r\nHost: t\r\nContent-Length: 5000\r\n\r\n" +
           std::string(5000, 'x'),
       &kBodyTooLarge},
      {"a body past the most that is read before refusing",
       "POST /auth/v1/signup HTTP/1.1\r\nHost: t\r\nContent-Length: 67108865\r\n\r\n",
       &kBodyTooLarge},
      {"a header over the limit",
       "GET /health HTTP/1.1\r\nX-Big: " + std::string(5000, 'a') + "\r\n\r\n", &kHeaderTooLarge},
      {"not HTTP", "HELLO THERE\r\n\r\n", &kUnreadable},
      {"an unreadable address", "GET health%zz HTTP/1.1\r\nHost: t\r\n\r\n", &kBadTarget},
  };
  for (const auto& c : cases) {
    RawConnection connection("127.0.0.8", port);
    ASSERT_TRUE(connection.send(c.bytes)) << c.what;
    expect_refusal(connection.read_reply(), *c.refusal, c.what);
  }
}

// A client that sends its whole body before it reads (as a page's fetch does) would meet a
// refusal sent mid-body as a reset connection: so the refusal waits for the body's end.
TEST(Connections, AnOversizedBodyIsReadBeforeItIsRefused) {
  ConnectionLimits limits;
  limits.body_limit = 1024;
  auto service = own_service(limits);
  ASSERT_TRUE(service);
  RawConnection connection("127.0.0.9", service->api_listener->port());
  const size_t length = 3 * 1024 * 1024;
  ASSERT_TRUE(
      connection.send("POST /rpc/v1/push_documents HTTP/1.1\r\nHost: t\r\n"
                      "Content-Type: application/json\r\nContent-Length: " +
                      std::to_string(length) + "\r\n\r\n" + std::string(length / 2, ' ')));
  EXPECT_FALSE(connection.readable(milliseconds(300))) << "refused before the body was in";
  ASSERT_TRUE(connection.send(std::string(length - length / 2, ' ')));
  expect_refusal(connection.read_reply(), kBodyTooLarge, "the whole body sent");
}

}  // namespace
}  // namespace orvane::service::testing
