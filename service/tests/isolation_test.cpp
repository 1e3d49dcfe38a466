// Two accounts cannot read, write, push, adopt or remap each other's rows, roots or files,
// even with the other's ids in hand: one table over every operation.
#include <gtest/gtest.h>

#include <functional>

#include "service_fixture.hpp"

namespace orvane::service::testing {
namespace {

namespace json = boost::json;

// Checks account isolation by building a World in which alice owns an account note, an activated
// folder root holding one pushed note, a default workspace and a folder, then replaying a table of
// table and RPC calls by bob that name her ids. note builds the document JSON those pushes send,
// with createdAt and updatedAt both set to updated. Each case pairs bob's call with a predicate on
// his reply; no reply may contain "secret", which both of alice's note texts hold, and
// alice_state, her four tables serialized without updated_at, must match its value from before the
// attempts. A second test expects 401 for a missing or forged token.
json::value note(const std::string& id, int rev, const std::string& markdown, int64_t updated) {
  return json::value({{"id", id},
                      {"title", "T"},
                      {"markdown", markdown},
                      {"rev", rev},
                      {"createdAt", updated},
                      {"updatedAt", updated},
                      {"deleted", false}});
}

// Alice's world: an account note, a workspace with a folder, an active root with a note.
struct World {
  User alice, bob;
  // folder_doc is the document id for notes/a.md inside the root; writer comes back from
  // connect_folder_root and the later root calls present it.
  std::string note_id, root_id, writer, folder_doc, workspace_id, folder_id;
};

// Every setup step is an EXPECT, so a failed step is reported but the world is still returned.
World make_world(Api& api) {
  World w;
  w.alice = api.new_user("alice");
  w.bob = api.new_user("bob");
  w.note_id = "note-" + random_uuid();
  w.root_id = random_uuid();
  w.folder_doc = "fr:" + w.root_id + "/notes/a.md";
  EXPECT_EQ(
      api.rpc(w.alice, "push_documents", {{"docs", {note(w.note_id, 1, "alice secret", 1000)}}})
          .status,
      200);
  // connect_folder_root returns the writer that activation and the folder push then present, both
  // at generation 1.
  auto connected =
      api.rpc(w.alice, "connect_folder_root", {{"p_root_id", w.root_id}, {"p_name", "Notes"}});
  EXPECT_EQ(connected.status, 200) << connected.body;
  w.writer = std::string(connected.json().at("writer").as_string());
  EXPECT_EQ(api.rpc(w.alice, "activate_folder_root",
                    {{"p_root_id", w.root_id},
                     {"p_writer", w.writer},
                     {"p_generation", 1},
                     {"p_note_count", 1}})
                .status,
            200);
  EXPECT_EQ(api.rpc(w.alice, "push_folder_documents",
                    {{"p_root_id", w.root_id},
                     {"p_writer", w.writer},
                     {"p_generation", 1},
                     {"docs", {note(w.folder_doc, 1, "folder secret", 1000)}}})
                .status,
            200);
  // Inserts answer 201 with the new rows, whose ids the cases later aim at.
  auto ws = api.table(w.alice, "workspaces", "insert",
                      {{"rows", {{{"name", "Home"}, {"is_default", true}}}}});
  EXPECT_EQ(ws.status, 201) << ws.body;
  w.workspace_id = std::string(ws.json().at(0).at("id").as_string());
  auto folder = api.table(w.alice, "folders", "insert",
                          {{"rows", {{{"name", "Inbox"}, {"workspace_id", w.workspace_id}}}}});
  EXPECT_EQ(folder.status, 201) << folder.body;
  w.folder_id = std::string(folder.json().at(0).at("id").as_string());
  return w;
}

// What Alice sees of her own rows, to check nothing of Bob's attempts reached them.
std::string alice_state(Api& api, const World& w) {
  std::string state;
  // Rows are ordered by id so the string compares equal when nothing changed.
  for (const char* table : {"documents", "folder_roots", "workspaces", "folders"}) {
    auto rows = api.table(w.alice, table, "select", {{"order", {{{"column", "id"}}}}});
    EXPECT_EQ(rows.status, 200) << rows.body;
    auto value = rows.json();
    for (auto& row : value.as_array()) {
      row.as_object().erase("updated_at");  // a timestamp only the owner's own calls move
    }
    state += std::string(table) + json::serialize(value);
  }
  return state;
}

TEST(Isolation, NoOperationReachesAnotherAccountsRows) {
  Api api;
  World w = make_world(api);
  std::string before = alice_state(api, w);
  // refused judges only the reply; the loop adds the secret and alice_state checks.
  struct Case {
    const char* what;
    std::function<HttpReply()> attempt;
    std::function<bool(const HttpReply&)> refused;  // Bob's view of the answer
  };
  // A refusal here is a successful answer with no rows, not an error.
  auto empty_rows = [](const HttpReply& r) {
    return r.status == 200 && r.json().as_array().empty();
  };
  auto status_is = [](int status) {
    return [status](const HttpReply& r) { return r.status == status; };
  };
  // Any 200 passes, since bob's push writes his own row; that alice's row held is checked through
  // alice_state.
  auto not_applied_or_own = [](const HttpReply& r) { return r.status == 200; };
  const User& bob = w.bob;
  const Case cases[] = {
      {"read alice's note by id",
       [&] {
         return api.table(bob, "documents", "select",
                          {{"filters", {{{"column", "id"}, {"op", "eq"}, {"value", w.note_id}}}}});
       },
       empty_rows},
      {"read every document", [&] { return api.table(bob, "documents", "select", json::object()); },
       empty_rows},
      {"read alice's root",
       [&] {
         return api.table(bob, "folder_roots", "select",
                          {{"filters", {{{"column", "id"}, {"op", "eq"}, {"value", w.root_id}}}}});
       },
       empty_rows},
      {"read by alice's user id",
       [&] {
         return api.table(
             bob, "workspaces", "select",
             {{"filters", {{{"column", "user_id"}, {"op", "eq"}, {"value", w.alice.id}}}}});
       },
       empty_rows},
      {"insert a workspace in alice's name",
       [&] {
         // Naming another user_id on insert is 403.
         return api.table(bob, "workspaces", "insert",
                          {{"rows", {{{"name", "Planted"}, {"user_id", w.alice.id}}}}});
       },
       status_is(403)},
      {"insert a folder into alice's workspace",
       [&] {
         // A folder in a workspace bob does not own is 400.
         return api.table(bob, "folders", "insert",
                          {{"rows", {{{"name", "Planted"}, {"workspace_id", w.workspace_id}}}}});
       },
       status_is(400)},
      {"update alice's workspace",
       [&] {
         // The filter matches no row bob can see, so nothing is returned or changed.
         return api.table(
             bob, "workspaces", "update",
             {{"values", {{"name", "Taken"}}},
              {"filters", {{{"column", "id"}, {"op", "eq"}, {"value", w.workspace_id}}}}});
       },
       empty_rows},
      {"move own row to alice",
       [&] {
         // Bob first makes a workspace of his own so the update has a row to move; handing it to
         // alice is 403.
         api.table(bob, "workspaces", "insert", {{"rows", {{{"name", "Bob's"}}}}});
         return api.table(bob, "workspaces", "update",
                          {{"values", {{"user_id", w.alice.id}}},
                           {"filters", {{{"column", "name"}, {"op", "eq"}, {"value", "Bob's"}}}}});
       },
       status_is(403)},
      {"delete alice's folder",
       [&] {
         return api.table(
             bob, "folders", "delete",
             {{"filters", {{{"column", "id"}, {"op", "eq"}, {"value", w.folder_id}}}}});
       },
       empty_rows},
      // Bob's push of the same note id writes Bob's own row; Alice's stays as it was.
      {"push over alice's note id",
       [&] {
         // A higher rev and later time than alice's note, under her id.
         return api.rpc(bob, "push_documents",
                        {{"docs", {note(w.note_id, 9, "bob wrote this", 5000)}}});
       },
       not_applied_or_own},
      {"push into alice's root with her writer",
       [&] {
         // Her root id and even her writer still get 404 for bob; the other root RPCs below answer
         // the same.
         return api.rpc(bob, "push_folder_documents",
                        {{"p_root_id", w.root_id},
                         {"p_writer", w.writer},
                         {"p_generation", 1},
                         {"docs", {note(w.folder_doc, 5, "x", 5000)}}});
       },
       status_is(404)},
      {"activate alice's root",
       [&] {
         return api.rpc(bob, "activate_folder_root",
                        {{"p_root_id", w.root_id},
                         {"p_writer", w.writer},
                         {"p_generation", 1},
                         {"p_note_count", 0}});
       },
       status_is(404)},
      {"deactivate alice's root",
       [&] {
         return api.rpc(bob, "deactivate_folder_root",
                        {{"p_root_id", w.root_id}, {"p_writer", w.writer}});
       },
       status_is(404)},
      {"adopt into alice's root",
       [&] {
         return api.rpc(bob, "adopt_folder_docs",
                        {{"p_root_id", w.root_id},
                         {"p_writer", w.writer},
                         {"p_generation", 1},
                         {"p_paths", {"notes/a.md"}}});
       },
       status_is(404)},
      {"remap alice's folder note",
       [&] {
         return api.rpc(bob, "remap_folder_doc",
                        {{"p_root_id", w.root_id},
                         {"p_writer", w.writer},
                         {"p_generation", 1},
                         {"p_old_doc_id", w.folder_doc},
                         {"p_new_doc_id", "fr:" + w.root_id + "/stolen.md"}});
       },
       status_is(404)},
      {"remap alice's account note",
       [&] {
         // An id no account has; the call answers 404.
         return api.rpc(bob, "remap_note_doc",
                        {{"p_old_doc_id", "never-" + w.note_id}, {"p_new_doc_id", "stolen"}});
       },
       status_is(404)},
      {"pull alice's root",
       [&] {
         return api.rpc(bob, "pull_documents", {{"p_root_id", w.root_id}});
       },
       status_is(404)},
      // Bob's own row under that id (pushed above) is what answers; the loop checks that no
      // text of Alice's does.
      {"pull alice's note by id",
       [&] {
         return api.rpc(bob, "pull_documents", {{"p_ids", {w.note_id}}});
       },
       [](const HttpReply& r) {
         return r.status == 200 && r.json().at("rows").as_array().size() == 1;
       }},
      {"list alice's root",
       [&] {
         return api.rpc(bob, "list_document_revs", {{"p_root_id", w.root_id}});
       },
       status_is(404)},
      {"reconciliation of alice's note",
       [&] {
         // Answers 200 with a null body rather than anything of alice's.
         return api.rpc(bob, "get_document_sync_reconciliation", {{"p_doc_id", w.note_id}});
       },
       [](const HttpReply& r) { return r.status == 200 && r.json().is_null(); }},
  };
  // Each case is checked with EXPECT, so one failing case does not stop the rest.
  for (const auto& c : cases) {
    auto reply = c.attempt();
    EXPECT_TRUE(c.refused(reply)) << c.what << ": " << reply.status << " " << reply.body;
    // Bob's texts, bob wrote this and x, never contain secret, so any match is alice's.
    EXPECT_EQ(reply.body.find("secret"), std::string::npos) << c.what;
  }
  // None of the cases altered alice's rows.
  EXPECT_EQ(alice_state(api, w), before);

  // Bob's own copy under the same note id is his alone.
  auto bobs = api.table(bob, "documents", "select", {{"columns", {"id", "markdown"}}});
  ASSERT_EQ(bobs.status, 200);
  EXPECT_EQ(bobs.json(), json::value({{{"id", w.note_id}, {"markdown", "bob wrote this"}}}));
  // Bob connecting a root with Alice's root id gets a root of his own, not "elsewhere".
  auto own = api.rpc(bob, "connect_folder_root", {{"p_root_id", w.root_id}, {"p_name", "Mine"}});
  ASSERT_EQ(own.status, 200);
  // connected is true: the id is free to bob although alice holds it.
  EXPECT_TRUE(own.json().at("connected").as_bool());
  // Bob's root under the same id leaves alice's root untouched.
  EXPECT_EQ(alice_state(api, w), before);
}

TEST(Isolation, WithoutASessionNothingAnswers) {
  Api api;
  User alice = api.new_user("anon-check");
  // One table route and one RPC route stand in for both interfaces.
  for (const auto& [path, body] : std::vector<std::pair<std::string, json::value>>{
           {"/rest/v1/documents/select", json::object()},
           {"/rpc/v1/push_documents", {{"docs", json::array()}}},
       }) {
    auto anonymous = api.send("POST", path, body);
    EXPECT_EQ(anonymous.status, 401) << path;
    // Prefixing alice's valid token makes it one the service does not accept.
    auto forged = api.send("POST", path, body, "forged-" + alice.access_token);
    EXPECT_EQ(forged.status, 401) << path;
  }
}

}  // namespace
}  // namespace orvane::service::testing
