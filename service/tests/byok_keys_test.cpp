// The accounts' own AI provider keys: sealed by the server before any statement sees them, so
// the key's text is in no table, log or answer; only a four-character hint and a status come
// back, and each account reaches its own keys only.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "byok_sealing.hpp"
#include "crypto.hpp"
#include "db_scan.hpp"
#include "pg.hpp"
#include "sealing.hpp"
#include "service_fixture.hpp"
#include "text.hpp"

namespace orvane::service::testing {
namespace {

namespace json = boost::json;

// A fresh random key per call, so searching tables and logs for it can only find this test's own
// copy.
std::string provider_key() { return "sk-test-" + random_hex(20); }

HttpReply store(Api& api, const User& user, const std::string& provider, const std::string& key) {
  return api.rpc(user, "store_byok_key", {{"p_provider", provider}, {"p_key", key}});
}

// Returns an empty array when the answer is not one, so callers fail on a size check instead of on
// as_array.
json::array listed(Api& api, const User& user) {
  auto reply = api.rpc(user, "billing_my_byok_keys", json::object());
  EXPECT_EQ(reply.status, 200) << reply.body;
  auto value = reply.json();
  return value.is_array() ? value.as_array() : json::array();
}

// Reads the file whole, in binary, so a log's size taken before a test can serve as an offset into
// it afterwards.
std::string file_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The stored sealed bytes of the caller's key for a provider, read past the row policy.
std::string sealed_of(const User& user, const std::string& provider) {
  auto db = PgConnection::open(suite().conninfo);
  EXPECT_TRUE(db.ok());
  auto row = (*db)->exec(
      "SELECT encode(sealed, 'hex') FROM data.byok_keys WHERE user_id = $1::uuid AND provider = $2",
      {user.id, provider});
  EXPECT_TRUE(row.ok());
  // Empty unless exactly one row matched, and open_sealed then finds nothing to open.
  if (!row || row->rows() != 1) return {};
  std::string hex = row->text(0, 0), bytes;
  // Turns each pair of hex digits into one byte: "0aff" gives 0x0a and 0xff.
  for (size_t i = 0; i + 1 < hex.size(); i += 2) {
    bytes.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  }
  return bytes;
}

// The engine logs every statement with its parameters on the connections opened while set.
struct StatementLog {
  // ALTER DATABASE settings reach only sessions opened afterwards. The destructor resets the
  // setting even when an assertion ends the test early.
  StatementLog() { set("ALTER DATABASE orvane_test SET log_statement = 'all'"); }
  ~StatementLog() { set("ALTER DATABASE orvane_test RESET log_statement"); }
  static void set(const std::string& sql) {
    auto db = PgConnection::open(suite().conninfo);
    ASSERT_TRUE(db.ok());
    ASSERT_TRUE((*db)->exec_script(sql).ok()) << sql;
  }
};

TEST(ByokKeys, TheKeyIsSealedForItsAccountAndOnlyItsHintIsAnswered) {
  std::string server_log = suite().cluster->folder() + "/server.log";
  // Only what the engine logs after this point is searched below.
  size_t logged_before = file_text(server_log).size();
  StatementLog all;  // for the connections opened from here on: the new service's
  auto service = own_service();
  ASSERT_TRUE(service);
  Api api(service->api_listener->port());
  User user = api.new_user("byok");
  std::string key = provider_key();
  ::testing::internal::CaptureStderr();
  // The key is sent padded with white space. The hint and the sealed content both match the bare
  // key, so it is trimmed before sealing.
  auto stored = store(api, user, "anthropic", "  " + key + "\n");
  auto rows = listed(api, user);
  std::string service_log = ::testing::internal::GetCapturedStderr();
  ASSERT_EQ(stored.status, 200) << stored.body;
  std::string statements = file_text(server_log).substr(logged_before);
  // The statement went by with its parameters, the sealed form in place of the key.
  EXPECT_NE(statements.find("store_byok_key"), std::string::npos);
  EXPECT_NE(statements.find("\"sealed\""), std::string::npos);

  auto answer = stored.json().as_object();
  EXPECT_EQ(answer.at("provider"), "anthropic");
  EXPECT_EQ(answer.at("key_hint").as_string(), key.substr(key.size() - 4));
  EXPECT_EQ(answer.at("status"), "unverified");
  EXPECT_TRUE(answer.at("last_verified_at").is_null());
  EXPECT_FALSE(answer.at("id").as_string().empty());
  // The store's own answer does not echo the key.
  EXPECT_EQ(stored.body.find(key), std::string::npos);
  ASSERT_EQ(rows.size(), 1u);
  // Listing gives back exactly the object the store answered.
  EXPECT_EQ(rows[0].as_object(), answer);

  // Nowhere in the clear: no table (nor its hex form), the service's log, the engine's log.
  EXPECT_EQ(tables_holding(key), std::vector<std::string>());
  // Byte columns print as hex in a row's text form, so the hex of the key is searched as well.
  EXPECT_EQ(tables_holding(hex_lower(key)), std::vector<std::string>());
  EXPECT_EQ(service_log.find(key), std::string::npos);
  EXPECT_EQ(statements.find(key), std::string::npos);

  // What is stored opens under the server's key for this account and provider only.
  std::string sealed = sealed_of(user, "anthropic");
  EXPECT_EQ(open_sealed(suite().seal_key, sealed, provider_key_binding(user.id, "anthropic")),
            std::optional<std::string>(key));
  // The binding ties the sealed bytes to both the account and the provider, so changing either one
  // makes opening fail.
  EXPECT_EQ(open_sealed(suite().seal_key, sealed, provider_key_binding(random_uuid(), "anthropic")),
            std::nullopt);
  EXPECT_EQ(open_sealed(suite().seal_key, sealed, provider_key_binding(user.id, "openai")),
            std::nullopt);
}

TEST(ByokKeys, AKeyReplacesTheProvidersLastAndRemovingSaysWhetherOneWasThere) {
  Api api;
  User user = api.new_user("byok-replace");
  // Storing for a provider that already has a key replaces it. Two google stores and one openai
  // store leave two rows, and the google row carries the second key's hint.
  ASSERT_EQ(store(api, user, "google", provider_key()).status, 200);
  std::string second = provider_key();
  ASSERT_EQ(store(api, user, "google", second).status, 200);
  ASSERT_EQ(store(api, user, "openai", provider_key()).status, 200);
  auto rows = listed(api, user);
  ASSERT_EQ(rows.size(), 2u);
  // In the settings' order: OpenAI, Anthropic, Google.
  EXPECT_EQ(rows[0].at("provider"), "openai");
  EXPECT_EQ(rows[1].at("provider"), "google");
  EXPECT_EQ(rows[1].at("key_hint").as_string(), second.substr(second.size() - 4));

  auto removed = api.rpc(user, "delete_byok_key", {{"p_provider", "google"}});
  // The answer is a bare JSON boolean: true when a row was removed, false when there was none.
  EXPECT_EQ(removed.body, "true");
  EXPECT_EQ(api.rpc(user, "delete_byok_key", {{"p_provider", "google"}}).body, "false");
  rows = listed(api, user);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].at("provider"), "openai");
}

TEST(ByokKeys, WhatIsNotAKeyOrAProviderIsRefusedWithoutRepeatingIt) {
  Api api;
  User user = api.new_user("byok-refused");
  struct Case {
    const char* what;
    json::value provider;
    json::value key;
  };
  const Case cases[] = {
      {"too short", "openai", "sk-short-9f3k"},
      {"inner white space", "openai", "sk-test-with a-space-9f3k2"},
      {"control character", "openai", "sk-test-\x01-control-9f3k2"},
      {"too long", "openai", json::string(std::string(513, 'k'))},
      {"not text", "openai", 12345678901234567},
      // The procedure's own form, which only the server may make.
      {"posing as sealed", "openai", {{"sealed", "00"}, {"hint", "abcd"}}},
      {"unknown provider", "mistral", "sk-test-unknown-provider-9f3k2"},
      {"provider not text", 7, "sk-test-provider-not-text-9f3k2"},
  };
  for (const auto& c : cases) {
    auto reply = api.rpc(user, "store_byok_key", {{"p_provider", c.provider}, {"p_key", c.key}});
    EXPECT_EQ(reply.status, 400) << c.what << ": " << reply.body;
    // Only text keys can be searched for in the answer. The number and the object are checked for
    // the status alone.
    if (c.key.is_string()) {
      EXPECT_EQ(reply.body.find(std::string(c.key.as_string())), std::string::npos) << c.what;
    }
  }
  // No case stored anything, and an unknown provider is refused even for deletion rather than
  // answered false.
  EXPECT_TRUE(listed(api, user).empty());
  EXPECT_EQ(api.rpc(user, "delete_byok_key", {{"p_provider", "mistral"}}).status, 400);
}

TEST(ByokKeys, AnotherAccountReachesNoneOfThem) {
  Api api;
  User owner = api.new_user("byok-owner");
  User other = api.new_user("byok-other");
  ASSERT_EQ(store(api, owner, "openai", provider_key()).status, 200);
  EXPECT_TRUE(listed(api, other).empty());
  // Deleting another account's provider reports no row, and the owner's key is still there
  // afterwards.
  EXPECT_EQ(api.rpc(other, "delete_byok_key", {{"p_provider", "openai"}}).body, "false");
  EXPECT_EQ(listed(api, owner).size(), 1u);
  // Not a table of the table interface either.
  EXPECT_EQ(api.table(other, "byok_keys", "select", json::object()).status, 404);
}

// Without a seal key there is no storage: storing is answered 404, while the listing still answers
// an empty list.
TEST(ByokKeys, AServerWithoutASealKeyHasNoKeyStorage) {
  ServiceConfig config = suite_config();
  config.seal_key.clear();
  auto service = own_service({}, config);
  ASSERT_TRUE(service);
  Api api(service->api_listener->port());
  User user = api.new_user("byok-unsealed");
  auto reply = store(api, user, "openai", provider_key());
  EXPECT_EQ(reply.status, 404) << reply.body;
  EXPECT_EQ(text_of(reply, "code"), "42883");
  EXPECT_TRUE(listed(api, user).empty());
}

TEST(Sealing, ASealedSecretOpensOnlyUnchangedUnderItsKeyAndBinding) {
  std::string key = random_hex(16);
  std::string sealed = seal_secret(key, "the secret", "bound");
  EXPECT_EQ(open_sealed(key, sealed, "bound"), std::optional<std::string>("the secret"));
  EXPECT_NE(seal_secret(key, "the secret", "bound"), sealed);  // a fresh nonce each time
  EXPECT_EQ(sealed.find("the secret"), std::string::npos);
  // Flipping the lowest bit of any single byte makes opening fail, so every byte of the sealed
  // form is checked.
  for (size_t i = 0; i < sealed.size(); ++i) {
    std::string changed = sealed;
    changed[i] = static_cast<char>(changed[i] ^ 0x01);
    EXPECT_EQ(open_sealed(key, changed, "bound"), std::nullopt) << "byte " << i;
  }
  // A different key, a different binding or a cut-short form also fail to open.
  EXPECT_EQ(open_sealed(random_hex(16), sealed, "bound"), std::nullopt);
  EXPECT_EQ(open_sealed(key, sealed, "other"), std::nullopt);
  EXPECT_EQ(open_sealed(key, sealed.substr(0, 20), "bound"), std::nullopt);
}

TEST(Sealing, TheKeyFileHoldsSixtyFourHexDigits) {
  std::string file = ::testing::TempDir() + "seal-key-" + random_hex(4);
  std::string digits = random_hex(32);
  struct Case {
    std::string text;
    bool accepted;
  };
  // Surrounding white space and a final line end are accepted. One digit short, one digit over, a
  // non-hex digit, a space inside or an empty file are refused.
  const Case cases[] = {
      {digits, true},
      {digits + "\n", true},
      {"  " + digits + "\r\n", true},
      {digits.substr(1), false},
      {digits + "0", false},
      {"zz" + digits.substr(2), false},
      {digits.substr(0, 32) + " " + digits.substr(32), false},
      {"", false},
  };
  for (const auto& c : cases) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << c.text;
    auto key = read_seal_key(file);
    EXPECT_EQ(key.ok(), c.accepted) << c.text;
    if (key) {
      // An accepted file yields the bytes the digits stand for, whatever white space surrounded
      // them.
      EXPECT_EQ(hex_lower(*key), digits);
    } else if (!c.text.empty()) {
      // A refusal's message never repeats the file's content.
      EXPECT_EQ(key.error().message.find(c.text), std::string::npos);
    }
  }
  // Once the file is gone, reading it is refused too.
  std::remove(file.c_str());
  EXPECT_FALSE(read_seal_key(file).ok());
}

}  // namespace
}  // namespace orvane::service::testing
