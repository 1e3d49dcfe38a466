// A signed-in request (a table, a procedure, the user record) waits on the database at most
// twice: the caller's check, the caller's role and the request's statement travel together
// (a first trip reads the test hooks' state, so a server without hooks waits once). Counted
// where the service waits on the database; row-level security holds through the same path,
// and a token that is not valid runs nothing.
#include <gtest/gtest.h>

#include <functional>

#include "pg.hpp"
#include "service_fixture.hpp"

namespace orvane::service::testing {
namespace {

namespace json = boost::json;

json::value note(const std::string& id, int rev, const std::string& markdown) {
  return json::value({{"id", id},
                      {"title", "T"},
                      {"markdown", markdown},
                      {"rev", rev},
                      {"createdAt", 1000},
                      {"updatedAt", 1000},
                      {"deleted", false}});
}

json::value id_is(const std::string& id) {
  return json::value({{"filters", {{{"column", "id"}, {"op", "eq"}, {"value", id}}}}});
}

// The round trips one request made, with its reply.
struct Counted {
  HttpReply reply;
  uint64_t trips = 0;
};

Counted counted(const std::function<HttpReply()>& send) {
  uint64_t before = pg_round_trips();
  Counted out;
  out.reply = send();
  out.trips = pg_round_trips() - before;
  return out;
}

struct World {
  User alice, bob, stranger;
  std::string note_id, workspace_id;
};

World make_world(Api& api) {
  World w;
  w.alice = api.new_user("trips-alice");
  w.bob = api.new_user("trips-bob");
  w.stranger = w.bob;
  w.stranger.access_token = "not-a-token-of-anyone";
  w.note_id = "note-" + random_uuid();
  EXPECT_EQ(
      api.rpc(w.alice, "push_documents", {{"docs", {note(w.note_id, 1, "alice only")}}}).status,
      200);
  auto ws = api.table(w.alice, "workspaces", "insert", {{"rows", {{{"name", "Trips"}}}}});
  EXPECT_EQ(ws.status, 201) << ws.body;
  w.workspace_id = std::string(ws.json().at(0).at("id").as_string());
  return w;
}

// Every request of the table and procedure interfaces, as its caller and as someone else:
// the status, what it answers, and at most `trips` waits on the database.
void check_requests(Api& api, const World& w, uint64_t trips) {
  struct Case {
    const char* what;
    std::function<HttpReply()> send;
    int status;
    std::function<void(const HttpReply&)> answer;
  };
  auto empty = [](const HttpReply& r) { EXPECT_TRUE(r.json().as_array().empty()) << r.body; };
  auto one = [](const HttpReply& r) { EXPECT_EQ(r.json().as_array().size(), 1u) << r.body; };
  const Case cases[] = {
      {"own read", [&] { return api.table(w.alice, "documents", "select", id_is(w.note_id)); }, 200,
       one},
      {"another's note read",
       [&] { return api.table(w.bob, "documents", "select", id_is(w.note_id)); }, 200, empty},
      {"another's workspace renamed",
       [&] {
         return api.table(
             w.bob, "workspaces", "update",
             {{"values", {{"name", "Taken"}}},
              {"filters", {{{"column", "id"}, {"op", "eq"}, {"value", w.workspace_id}}}}});
       },
       200, empty},
      {"another's workspace deleted",
       [&] { return api.table(w.bob, "workspaces", "delete", id_is(w.workspace_id)); }, 200, empty},
      {"a row written under another's id",
       [&] {
         return api.table(w.bob, "workspaces", "insert",
                          {{"rows", {{{"name", "Planted"}, {"user_id", w.alice.id}}}}});
       },
       403, nullptr},
      {"another's note id pushed",
       [&] {
         return api.rpc(w.bob, "push_documents", {{"docs", {note(w.note_id, 5, "bob's")}}});
       },
       200, nullptr},
      {"a push with a token of nobody",
       [&] {
         return api.rpc(w.stranger, "push_documents",
                        {{"docs", {note("planted-" + random_uuid(), 1, "x")}}});
       },
       401, nullptr},
      {"a read with a token of nobody",
       [&] { return api.table(w.stranger, "documents", "select", json::object()); }, 401, nullptr},
      {"own user record",
       [&] { return api.send("GET", "/auth/v1/user", nullptr, w.alice.access_token); }, 200,
       [&](const HttpReply& r) {
         EXPECT_EQ(r.json().at("id").as_string(), w.alice.id) << r.body;
         EXPECT_EQ(r.json().at("email").as_string(), w.alice.email) << r.body;
       }},
      {"a user record with a token of nobody",
       [&] { return api.send("GET", "/auth/v1/user", nullptr, w.stranger.access_token); }, 401,
       [](const HttpReply& r) { EXPECT_EQ(r.json().at("code").as_string(), "bad_jwt") << r.body; }},
  };
  for (const auto& c : cases) {
    auto result = counted(c.send);
    EXPECT_EQ(result.reply.status, c.status) << c.what << ": " << result.reply.body;
    EXPECT_LE(result.trips, trips) << c.what;
    EXPECT_GE(result.trips, 1u) << c.what;
    if (c.answer && result.reply.status == c.status) c.answer(result.reply);
  }
}

// What Alice has, read as Alice: nothing of the others' attempts may have reached it.
void expect_alice_untouched(Api& api, const World& w) {
  auto notes = api.table(w.alice, "documents", "select", json::object());
  ASSERT_EQ(notes.status, 200) << notes.body;
  ASSERT_EQ(notes.json().as_array().size(), 1u) << notes.body;
  EXPECT_EQ(notes.json().at(0).at("markdown").as_string(), "alice only");
  EXPECT_EQ(notes.json().at(0).at("rev").as_int64(), 1);
  auto spaces = api.table(w.alice, "workspaces", "select", json::object());
  ASSERT_EQ(spaces.status, 200) << spaces.body;
  ASSERT_EQ(spaces.json().as_array().size(), 1u) << spaces.body;
  EXPECT_EQ(spaces.json().at(0).at("name").as_string(), "Trips");
}

TEST(RequestTrips, AtMostTwoWithTestHooksAndRowSecurityHolds) {
  Api api;
  World w = make_world(api);
  check_requests(api, w, 2);
  expect_alice_untouched(api, w);
  // Bob's push of Alice's id made a note of his own.
  auto bobs = api.table(w.bob, "documents", "select", id_is(w.note_id));
  ASSERT_EQ(bobs.json().as_array().size(), 1u) << bobs.body;
  EXPECT_EQ(bobs.json().at(0).at("markdown").as_string(), "bob's");
}

TEST(RequestTrips, OneWithoutTestHooks) {
  Api suite_api;
  World w = make_world(suite_api);
  ServiceConfig config = suite_config();
  config.test_hooks = false;
  auto service = own_service({}, config);
  Api api(service->api_listener->port());
  check_requests(api, w, 1);
  expect_alice_untouched(suite_api, w);
}

TEST(RequestTrips, AnEndedSessionRunsNothing) {
  Api api;
  User alice = api.new_user("trips-ended");
  auto other = api.send("POST", "/auth/v1/token?grant_type=password",
                        {{"email", alice.email}, {"password", alice.password}});
  ASSERT_EQ(other.status, 200) << other.body;
  std::string kept = std::string(other.json().at("access_token").as_string());
  ASSERT_EQ(api.send("POST", "/auth/v1/logout", nullptr, alice.access_token).status, 204);
  std::string id = "after-logout-" + random_uuid();
  auto pushed = counted([&] {
    return api.rpc(alice, "push_documents", {{"docs", {note(id, 1, "too late")}}});
  });
  EXPECT_EQ(pushed.reply.status, 401) << pushed.reply.body;
  EXPECT_LE(pushed.trips, 2u);
  User still = alice;
  still.access_token = kept;
  auto found = api.table(still, "documents", "select", id_is(id));
  ASSERT_EQ(found.status, 200) << found.body;
  EXPECT_TRUE(found.json().as_array().empty()) << found.body;
}

}  // namespace
}  // namespace orvane::service::testing
