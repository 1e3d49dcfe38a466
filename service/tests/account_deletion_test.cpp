// Deleting an account: the request ends every session at once and bars sign-in; a server
// with --purge then removes every row of the account and nothing of anyone else's. A server
// without --purge is not ready, and an account asks at most three times an hour.
#include <gtest/gtest.h>

#include "crypto.hpp"
#include "db_scan.hpp"
#include "service_fixture.hpp"

namespace orvane::service::testing {
namespace {

namespace json = boost::json;

constexpr const char* kDeletePath = "/api/account/delete";

// A little of everything an account can own.
void fill(Api& api, const User& user) {
  auto pushed = api.rpc(user, "push_documents",
                        {{"docs",
                          {{{"id", "note-1"},
                            {"title", "Mine"},
                            {"markdown", "# Mine"},
                            {"rev", 1},
                            {"createdAt", 1765843200000},
                            {"updatedAt", 1765843200000},
                            {"deleted", false}}}}});
  ASSERT_EQ(pushed.status, 200) << pushed.body;
  ASSERT_EQ(api.table(user, "workspaces", "insert", {{"rows", {{{"name", "Home"}}}}}).status, 201);
  ASSERT_EQ(
      api.rpc(user, "store_byok_key",
              {{"p_provider", "openai"}, {"p_key", json::string("sk-test-" + random_hex(20))}})
          .status,
      200);
  ASSERT_EQ(
      api.rpc(user, "api_key_create", {{"p_name", "Tool"}, {"p_scopes", {"notes:read"}}}).status,
      200);
  ASSERT_EQ(api.rpc(user, "email_preference_set", {{"p_enabled", true}}).status, 200);
  ASSERT_EQ(api.rpc(user, "account_first_touch_record", {{"p_source", "news"}}).status, 200);
  ASSERT_EQ(api.send("POST", "/storage/v1/object/notes/a.txt", "hello", user.access_token,
                     {{"content-type", "text/plain"}})
                .status,
            201);
}

HttpReply sign_in(Api& api, const User& user) {
  return api.send("POST", "/auth/v1/token?grant_type=password",
                  {{"email", user.email}, {"password", user.password}});
}

// A server with --purge and a website listener of its own.
std::unique_ptr<RunningService> purging_service() {
  ServiceConfig config = suite_config();
  config.purge = true;
  return own_service({}, config, {}, true);
}

bool gone(const User& user) {
  return tables_holding(user.id).empty() && tables_holding(user.email).empty();
}

TEST(AccountDeletion, TheTokenStopsSignInFailsAndThePurgeLeavesNoRow) {
  auto purging = purging_service();
  ASSERT_TRUE(purging);
  uint16_t web_port = purging->web_listener->port();
  Api api(purging->api_listener->port());
  User user = api.new_user("deleted");
  User bystander = api.new_user("bystander");
  fill(api, user);
  fill(api, bystander);
  EXPECT_EQ(api.rpc(user, "account_deletion_readiness", json::object()).json(),
            json::parse(R"({"enabled":true})"));
  ASSERT_FALSE(gone(user));  // the scan sees the account before

  auto accepted = api.web(user, kDeletePath, web_port);
  ASSERT_EQ(accepted.status, 202) << accepted.body;
  EXPECT_EQ(accepted.json(), json::parse(R"({"ok":true})"));

  // At once: the token is dead everywhere, the refresh token too, and sign-in is refused.
  EXPECT_EQ(api.rpc(user, "email_preference_get", json::object()).status, 401);
  EXPECT_EQ(api.send("GET", "/auth/v1/user", nullptr, user.access_token).status, 401);
  auto again = api.web(user, kDeletePath, web_port);
  EXPECT_EQ(again.status, 401);
  EXPECT_EQ(text_of(again, "code"), "unauthenticated");
  // Refused as spent (400), or as a conflict (409) when it meets the purge already removing the
  // account's rows: either way no session comes of it.
  auto refreshed = api.send("POST", "/auth/v1/token?grant_type=refresh_token",
                            {{"refresh_token", user.refresh_token}});
  EXPECT_TRUE(refreshed.status == 400 || refreshed.status == 409) << refreshed.status;
  EXPECT_EQ(text_of(refreshed, "access_token"), "");
  auto refused = sign_in(api, user);
  EXPECT_NE(refused.status, 200) << refused.body;
  EXPECT_EQ(text_of(refused, "access_token"), "");

  ASSERT_TRUE(wait_until([&] { return gone(user); })) << "left in: " << [&] {
    std::string where;
    for (const auto& t : tables_holding(user.id)) where += t + " ";
    for (const auto& t : tables_holding(user.email)) where += t + " ";
    return where;
  }();
  auto after = sign_in(api, user);
  EXPECT_EQ(after.status, 400);
  EXPECT_EQ(text_of(after, "code"), "invalid_credentials");

  // Nothing of anyone else's went with it.
  EXPECT_EQ(api.rpc(bystander, "billing_my_byok_keys", json::object()).json().as_array().size(),
            1u);
  EXPECT_EQ(api.rpc(bystander, "api_my_keys", json::object()).json().as_array().size(), 1u);
  auto notes = api.table(bystander, "documents", "select", json::object());
  ASSERT_EQ(notes.status, 200);
  EXPECT_EQ(notes.json().as_array().size(), 1u);
  EXPECT_EQ(api.rpc(bystander, "email_preference_get", json::object()).body, "true");
}

TEST(AccountDeletion, WithoutPurgeItIsNotReadyAndAFourthRequestInAnHourIsLimited) {
  auto unready = own_service({}, suite_config(), {}, true);
  auto purging = purging_service();
  ASSERT_TRUE(unready && purging);
  uint16_t web_port = unready->web_listener->port();
  uint16_t purging_web_port = purging->web_listener->port();
  Api api(unready->api_listener->port());
  User user = api.new_user("unready");
  EXPECT_EQ(api.rpc(user, "account_deletion_readiness", json::object()).json(),
            json::parse(R"({"enabled":false})"));
  for (int i = 0; i < 3; ++i) {
    auto refused = api.web(user, kDeletePath, web_port);
    EXPECT_EQ(refused.status, 503) << refused.body;
    EXPECT_EQ(text_of(refused, "code"), "account_deletion_not_ready");
  }
  auto limited = api.web(user, kDeletePath, web_port);
  EXPECT_EQ(limited.status, 429) << limited.body;
  EXPECT_EQ(text_of(limited, "code"), "rate_limited");
  EXPECT_FALSE(limited.header("retry-after").empty());
  // The count lives in the database: a server that purges refuses the fourth as well, and
  // nothing was done to the account.
  EXPECT_EQ(api.web(user, kDeletePath, purging_web_port).status, 429);
  EXPECT_EQ(api.rpc(user, "email_preference_get", json::object()).status, 200);

  // An hour on, the window is over (and the account signs in again, its token expired).
  ASSERT_EQ(api.send("POST", "/__test/clock", {{"advanceMs", 3601 * 1000}}).status, 200);
  auto session = sign_in(api, user);
  ASSERT_EQ(session.status, 200) << session.body;
  user.access_token = text_of(session, "access_token");
  EXPECT_EQ(api.web(user, kDeletePath, purging_web_port).status, 202);
  EXPECT_TRUE(wait_until([&] { return gone(user); }));
}

TEST(AccountDeletion, NoSessionIsUnauthenticated) {
  Api api;
  User nobody;
  nobody.access_token = "not-a-token";
  auto refused = api.web(nobody, kDeletePath);
  EXPECT_EQ(refused.status, 401);
  EXPECT_EQ(text_of(refused, "code"), "unauthenticated");
}

}  // namespace
}  // namespace orvane::service::testing
