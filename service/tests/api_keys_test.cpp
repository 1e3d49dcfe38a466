// Keys for the account's own tools: answered once when made, kept only as SHA-256, listed
// by prefix; a revocation answers false when the key was already revoked, and each account
// reaches its own keys only.
#include <gtest/gtest.h>

#include "crypto.hpp"
#include "db_scan.hpp"
#include "pg.hpp"
#include "service_fixture.hpp"

namespace orvane::service::testing {
namespace {

namespace json = boost::json;

// Both arguments are JSON values, so the cases below can send a null, a number or a non-list where
// text and a list are expected.
HttpReply create(Api& api, const User& user, const json::value& name, const json::value& scopes) {
  return api.rpc(user, "api_key_create", {{"p_name", name}, {"p_scopes", scopes}});
}

json::array keys_of(Api& api, const User& user) {
  auto reply = api.rpc(user, "api_my_keys", json::object());
  EXPECT_EQ(reply.status, 200) << reply.body;
  auto value = reply.json();
  // A non-array answer gives an empty list, so a failure shows as a size mismatch, not an
  // exception.
  return value.is_array() ? value.as_array() : json::array();
}

TEST(ApiKeys, TheKeyIsAnsweredOnceAndKeptAsItsHash) {
  Api api;
  User user = api.new_user("apikey");
  auto made = create(api, user, "  My script  ", {"notes:write", "notes:read"});
  ASSERT_EQ(made.status, 200) << made.body;
  auto row = made.json().as_object();
  std::string key(row.at("key").as_string());
  // The key is orv_ followed by 64 more characters, and its listed prefix is its first 12.
  EXPECT_TRUE(key.starts_with("orv_")) << key;
  EXPECT_EQ(key.size(), 68u);
  EXPECT_EQ(row.at("key_prefix").as_string(), key.substr(0, 12));
  // The name comes back trimmed of its surrounding spaces, and the scopes sorted, whatever order
  // they were given in.
  EXPECT_EQ(row.at("name"), "My script");
  EXPECT_EQ(row.at("scopes"), json::parse(R"(["notes:read","notes:write"])"));
  EXPECT_TRUE(row.at("last_used_at").is_null());
  EXPECT_TRUE(row.at("revoked_at").is_null());

  // The list is the row without the key.
  auto listed = keys_of(api, user);
  ASSERT_EQ(listed.size(), 1u);
  // Removing only the key from the creation answer must leave exactly the listed row, so the list
  // adds and hides nothing else.
  row.erase("key");
  EXPECT_EQ(listed[0].as_object(), row);
  EXPECT_EQ(api.rpc(user, "api_my_keys", json::object()).body.find(key), std::string::npos);

  // No table holds the plain key anywhere; the row keeps only its SHA-256, compared here as hex.
  EXPECT_EQ(tables_holding(key), std::vector<std::string>());
  auto db = PgConnection::open(suite().conninfo);
  ASSERT_TRUE(db.ok());
  auto stored = (*db)->exec("SELECT encode(key_hash, 'hex') FROM data.api_keys WHERE id = $1::uuid",
                            {std::string(row.at("id").as_string())});
  ASSERT_TRUE(stored.ok());
  ASSERT_EQ(stored->rows(), 1);
  EXPECT_EQ(stored->text(0, 0), sha256_hex(key));

  // Each key is its own.
  auto again = create(api, user, "Other", {"notes:read"});
  ASSERT_EQ(again.status, 200) << again.body;
  EXPECT_NE(text_of(again, "key"), key);
  EXPECT_EQ(again.json().at("scopes"), json::parse(R"(["notes:read"])"));
  EXPECT_EQ(keys_of(api, user).size(), 2u);
}

TEST(ApiKeys, ANameOrScopesOutsideTheRulesAreRefused) {
  Api api;
  User user = api.new_user("apikey-refused");
  struct Case {
    const char* what;
    json::value name;
    json::value scopes;
  };
  const Case cases[] = {
      {"empty name", "", {"notes:read"}},
      {"blank name", "   ", {"notes:read"}},
      {"name of 81", json::string(std::string(81, 'n')), {"notes:read"}},
      {"no name", nullptr, {"notes:read"}},
      {"no scopes", "Tool", json::array()},
      {"unknown scope", "Tool", {"notes:read", "admin"}},
      {"scope not text", "Tool", {1}},
      {"scopes not a list", "Tool", "notes:read"},
  };
  for (const auto& c : cases) {
    auto reply = create(api, user, c.name, c.scopes);
    EXPECT_EQ(reply.status, 400) << c.what << ": " << reply.body;
  }
  // 80 characters is the longest name accepted, one fewer than the refused case; a count of one
  // shows none of the refused calls made a row.
  EXPECT_EQ(create(api, user, json::string(std::string(80, 'n')), {"notes:read"}).status, 200);
  EXPECT_EQ(keys_of(api, user).size(), 1u);
}

TEST(ApiKeys, ARevocationAnswersFalseWhenAlreadyRevokedAndTheKeyStaysListed) {
  Api api;
  User user = api.new_user("apikey-revoke");
  auto made = create(api, user, "Tool", {"notes:read"});
  std::string id = text_of(made, "id");
  // The first revocation answers true and the second false, and the revoked row stays listed with
  // revoked_at set.
  EXPECT_EQ(api.rpc(user, "api_key_revoke", {{"p_id", id}}).body, "true");
  EXPECT_EQ(api.rpc(user, "api_key_revoke", {{"p_id", id}}).body, "false");
  auto listed = keys_of(api, user);
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_FALSE(listed[0].at("revoked_at").is_null());
  // A malformed id is refused with 400 instead of being answered false.
  EXPECT_EQ(api.rpc(user, "api_key_revoke", {{"p_id", "not-a-uuid"}}).status, 400);
}

TEST(ApiKeys, AnotherAccountReachesNoneOfThem) {
  Api api;
  User owner = api.new_user("apikey-owner");
  User other = api.new_user("apikey-other");
  std::string id = text_of(create(api, owner, "Tool", {"notes:read"}), "id");
  ASSERT_FALSE(id.empty());
  EXPECT_TRUE(keys_of(api, other).empty());
  // Revoking another account's key answers false like an unknown one, and the owner's key stays
  // unrevoked.
  EXPECT_EQ(api.rpc(other, "api_key_revoke", {{"p_id", id}}).body, "false");
  auto listed = keys_of(api, owner);
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_TRUE(listed[0].at("revoked_at").is_null());
  // The api_keys table is not reachable through the table route at all: 404, not an empty list.
  EXPECT_EQ(api.table(other, "api_keys", "select", json::object()).status, 404);
}

}  // namespace
}  // namespace orvane::service::testing
