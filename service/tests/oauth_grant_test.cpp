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

// Connected apps: an approval lists the app under its registered name with what it was
// granted; the account revokes it (false when already revoked), and the auth server's consent
// goes apart, so the app has to ask again.
json::array grants_of(Api& api, const User& user) {
  auto reply = api.rpc(user, "api_my_oauth_grants", json::object());
  EXPECT_EQ(reply.status, 200) << reply.body;
  auto value = reply.json();
  return value.is_array() ? value.as_array() : json::array();
}

HttpReply remove_consent(Api& api, const User& user, const std::string& client) {
  return api.send("DELETE", "/auth/v1/user/oauth/grants?client_id=" + client, nullptr,
                  user.access_token);
}

// Asks, claims, grants `scopes` and approves: the app is connected.
void connect(Api& api, OutsideApp& app, const User& user, json::array scopes) {
  std::string id = app.ask("notes:read%20notes:write");
  ASSERT_EQ(claim(api, user, id).status, 200);
  ASSERT_EQ(grant(api, user, app.id, std::move(scopes)).status, 200);
  ASSERT_EQ(answer(api, user, id, "approve").status, 200);
}

TEST(ConnectedApps, AnApprovedAppIsListedAndARevocationSaysWhetherItWasStillOn) {
  Api api;
  OutsideApp app(api, "Listed Tool");
  User user = api.new_user("apps");
  EXPECT_TRUE(grants_of(api, user).empty());
  connect(api, app, user, {"notes:read"});
  auto listed = grants_of(api, user);
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0].at("client_id").as_string(), app.id);
  EXPECT_EQ(listed[0].at("client_name"), "Listed Tool");
  EXPECT_EQ(listed[0].at("scopes"), json::parse(R"(["notes:read"])"));
  EXPECT_TRUE(listed[0].at("last_used_at").is_null());
  EXPECT_TRUE(listed[0].at("revoked_at").is_null());

  EXPECT_EQ(api.rpc(user, "api_oauth_grant_revoke", {{"p_client_id", app.id}}).body, "true");
  EXPECT_EQ(api.rpc(user, "api_oauth_grant_revoke", {{"p_client_id", app.id}}).body, "false");
  EXPECT_EQ(api.rpc(user, "api_oauth_grant_revoke", {{"p_client_id", "never-granted"}}).body,
            "false");
  listed = grants_of(api, user);
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_FALSE(listed[0].at("revoked_at").is_null());

  // The auth server's consent: while it stands, the same request needs no consent; removed
  // once, then "not found", and the app's next request needs the user's consent again.
  auto standing = claim(api, user, app.ask("notes:read"));
  ASSERT_EQ(standing.status, 200) << standing.body;
  EXPECT_EQ(standing.json().at("consent_required"), false);
  EXPECT_EQ(remove_consent(api, user, app.id).status, 204);
  auto again = remove_consent(api, user, app.id);
  EXPECT_EQ(again.status, 404) << again.body;
  EXPECT_EQ(text_of(again, "code"), "not_found");
  std::string next = app.ask("notes:read");
  auto details = claim(api, user, next);
  ASSERT_EQ(details.status, 200) << details.body;
  EXPECT_EQ(details.json().at("consent_required"), true);

  // Approved again, the app is listed afresh with what it has now.
  ASSERT_EQ(answer(api, user, next, "approve").status, 200);
  listed = grants_of(api, user);
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_TRUE(listed[0].at("revoked_at").is_null());
  EXPECT_EQ(listed[0].at("scopes"), json::parse(R"(["notes:read"])"));
}

TEST(ConnectedApps, AnotherAccountReachesNoneOfThem) {
  Api api;
  OutsideApp app(api);
  User owner = api.new_user("apps-owner");
  User other = api.new_user("apps-other");
  connect(api, app, owner, {"notes:read"});
  EXPECT_TRUE(grants_of(api, other).empty());
  EXPECT_EQ(api.rpc(other, "api_oauth_grant_revoke", {{"p_client_id", app.id}}).body, "false");
  EXPECT_EQ(remove_consent(api, other, app.id).status, 404);
  auto listed = grants_of(api, owner);
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_TRUE(listed[0].at("revoked_at").is_null());
  EXPECT_EQ(remove_consent(api, owner, app.id).status, 204);
  EXPECT_EQ(api.table(other, "oauth_grants", "select", json::object()).status, 404);
  EXPECT_EQ(remove_consent(api, User{}, app.id).status, 401);
}

}  // namespace
}  // namespace orvane::service::testing
