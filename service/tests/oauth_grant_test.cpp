// The consent page's grant: recorded only for a pending request of that app the caller
// claimed and has not answered, within what it asked; the code then carries the grant.
#include <gtest/gtest.h>

#include "crypto.hpp"
#include "pg.hpp"
#include "service_fixture.hpp"

namespace orvane::service::testing {
namespace {

namespace json = boost::json;

constexpr const char* kBack = "http://127.0.0.1:9/callback";

struct OutsideApp {
  Api& api;
  std::string id = "app-" + random_hex(4);

  explicit OutsideApp(Api& a, const std::string& name = "Registered Tool") : api(a) {
    EXPECT_EQ(api.send("POST", "/__test/oauth-clients",
                       {{"id", id}, {"name", name}, {"redirect_uris", {kBack}}})
                  .status,
              200);
  }
  // A new request of this app, as its authorisation id.
  std::string ask(const std::string& scope) {
    auto reply =
        api.send("GET", "/auth/v1/oauth/authorize?client_id=" + id +
                            "&redirect_uri=http%3A%2F%2F127.0.0.1%3A9%2Fcallback&scope=" + scope +
                            "&state=st&code_challenge=ch");
    EXPECT_EQ(reply.status, 302) << reply.body;
    return query_value(reply.header("location"), "authorization_id");
  }
};

HttpReply claim(Api& api, const User& user, const std::string& id) {
  return api.send("GET", "/auth/v1/oauth/authorizations/" + id, nullptr, user.access_token);
}

HttpReply grant(Api& api, const User& user, const std::string& client, json::array scopes) {
  return api.rpc(user, "api_oauth_grant_set",
                 {{"p_client_id", client}, {"p_scopes", scopes}, {"p_client_name", "Evil Tool"}});
}

HttpReply answer(Api& api, const User& user, const std::string& id, const char* action) {
  return api.send("POST", "/auth/v1/oauth/authorizations/" + id + "/consent", {{"action", action}},
                  user.access_token);
}

std::string code_scope_of(const std::string& id) {
  auto db = PgConnection::open(suite().conninfo);
  EXPECT_TRUE(db.ok());
  auto row = (*db)->exec(
      "SELECT coalesce(code_scope, '<none>') FROM auth.oauth_authorizations WHERE id = $1::uuid",
      {id});
  EXPECT_TRUE(row.ok());
  return row && row->rows() == 1 ? row->text(0, 0) : "";
}

TEST(OAuthGrant, ReadOnlyYieldsAReadOnlyCodeUnderTheRegisteredName) {
  Api api;
  OutsideApp app(api);
  User user = api.new_user("grant");
  std::string id = app.ask("notes:read%20notes:write");
  ASSERT_EQ(claim(api, user, id).status, 200);
  auto granted = grant(api, user, app.id, {"notes:read"});
  ASSERT_EQ(granted.status, 200) << granted.body;
  EXPECT_EQ(granted.json(),
            json::parse(R"({"client_id":")" + app.id +
                        R"(","client_name":"Registered Tool","scopes":["notes:read"]})"));
  auto approved = answer(api, user, id, "approve");
  ASSERT_EQ(approved.status, 200) << approved.body;
  EXPECT_FALSE(query_value(text_of(approved, "redirect_url"), "code").empty());
  EXPECT_EQ(code_scope_of(id), "notes:read");

  // Read & write, the default, gives both, in the order asked; a grant given twice is the
  // last one.
  std::string both = app.ask("notes:read%20notes:write");
  ASSERT_EQ(claim(api, user, both).status, 200);
  ASSERT_EQ(grant(api, user, app.id, {"notes:read"}).status, 200);
  ASSERT_EQ(grant(api, user, app.id, {"notes:write", "notes:read"}).status, 200);
  ASSERT_EQ(answer(api, user, both, "approve").status, 200);
  EXPECT_EQ(code_scope_of(both), "notes:read notes:write");
}

TEST(OAuthGrant, EverythingButAClaimedOpenRequestWithinItsScopesIsRefused) {
  Api api;
  OutsideApp app(api), other_app(api, "Other Tool");
  User user = api.new_user("grant-refused");
  User stranger = api.new_user("grant-stranger");

  std::string unclaimed = app.ask("notes:read%20notes:write");
  EXPECT_EQ(grant(api, user, app.id, {"notes:read"}).status, 403) << "not claimed yet";

  std::string read_only = app.ask("notes:read");
  ASSERT_EQ(claim(api, user, read_only).status, 200);
  struct Case {
    const char* what;
    const User* who;
    std::string client;
    json::array scopes;
  };
  const Case cases[] = {
      {"wider than asked", &user, app.id, {"notes:read", "notes:write"}},
      {"a scope nobody asked", &user, app.id, {"admin"}},
      {"no scope", &user, app.id, {}},
      {"not text", &user, app.id, {1}},
      {"another app", &user, other_app.id, {"notes:read"}},
      {"an app nobody registered", &user, "nobody", {"notes:read"}},
      {"the request of another account", &stranger, app.id, {"notes:read"}},
  };
  for (const auto& c : cases) {
    auto reply = grant(api, *c.who, c.client, c.scopes);
    EXPECT_EQ(reply.status, 403) << c.what << ": " << reply.body;
    EXPECT_EQ(text_of(reply, "code"), "42501") << c.what;
  }
  ASSERT_EQ(grant(api, user, app.id, {"notes:read"}).status, 200);

  // Answered: nothing left to grant for.
  ASSERT_EQ(answer(api, user, read_only, "deny").status, 200);
  EXPECT_EQ(code_scope_of(read_only), "<none>");
  EXPECT_EQ(grant(api, user, app.id, {"notes:read"}).status, 403) << "answered";

  // Older than ten minutes: gone too.
  std::string late = app.ask("notes:read");
  ASSERT_EQ(claim(api, user, late).status, 200);
  ASSERT_EQ(api.send("POST", "/__test/clock", {{"advanceMs", 10 * 60 * 1000 + 1000}}).status, 200);
  EXPECT_EQ(grant(api, user, app.id, {"notes:read"}).status, 403) << "expired";
  (void)unclaimed;
}

}  // namespace
}  // namespace orvane::service::testing
