// Without --test-hooks there is no /__test/ route and no mail link is kept anywhere.
#include <gtest/gtest.h>

#include "crypto.hpp"
#include "pg.hpp"
#include "service_fixture.hpp"

namespace orvane::service::testing {
namespace {

// Starts a second service on the suite's database with a random publishable key, no web listener
// and no test hooks, then checks that each /__test/ path answers 404 and that a real signup keeps
// no outbox row while still storing its one-time token.
TEST(TestHooks, ExistOnlyWhenTheServerStartsWithThem) {
  StartOptions options;
  options.config.conninfo = suite().conninfo;
  options.config.publishable_key = "plain-" + random_hex(16);
  options.serve_web = false;
  auto running = start_service(options);
  ASSERT_TRUE(running.ok()) << running.error().message;
  HttpClient client("127.0.0.1", (*running)->api_listener->port());
  std::map<std::string, std::string> key = {{"apikey", options.config.publishable_key}};
  // The mail hook is a GET carrying its query; clock and switch go as POSTs, and all three share
  // one body with fields for both of those hooks.
  for (std::string hook : {"/__test/mail?email=a@b.test", "/__test/clock", "/__test/switch"}) {
    auto reply =
        client.send(hook.find('?') == std::string::npos ? "POST" : "GET", hook,
                    R"({"advanceMs":1000000,"kind":"table","name":"workspaces","off":true})", key);
    EXPECT_EQ(reply.status, 404) << hook;
  }
  std::string email = unique_email("no-hooks");
  auto signup = client.send("POST", "/auth/v1/signup",
                            R"({"email":")" + email + R"(","password":"abcdef"})", key);
  ASSERT_EQ(signup.status, 200) << signup.body;
  auto db = PgConnection::open(suite().conninfo);
  ASSERT_TRUE(db.ok());
  auto kept = (*db)->exec("SELECT count(*) FROM auth.test_outbox WHERE email = $1", {email});
  ASSERT_TRUE(kept.ok());
  // count(*) arrives as text, so no rows for this address reads as "0".
  EXPECT_EQ(kept->text(0, 0), "0");
  // The secret itself is stored only as its digest.
  auto tokens = (*db)->exec(
      "SELECT count(*) FROM auth.one_time_tokens t JOIN auth.users u ON u.id = t.user_id"
      " WHERE u.email = $1 AND octet_length(t.token_hash) = 32",
      {email});
  ASSERT_TRUE(tokens.ok());
  // One token row shows that signup did make the mail link; only the outbox copy is absent.
  EXPECT_EQ(tokens->text(0, 0), "1");
}

}  // namespace
}  // namespace orvane::service::testing
