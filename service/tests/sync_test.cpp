// The sync procedures: revisions and stale answers, batches that break a data rule, folder
// roots with their writer, generation and active checks, renames, adoption, reconciliation,
// and the pull cursor across devices whose clocks disagree.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "crypto.hpp"
#include "pg.hpp"
#include "service_fixture.hpp"

namespace orvane::service::testing {
namespace {

namespace json = boost::json;

// Builds one pushed note. createdAt and updatedAt both take `updated`, and a deleted note is
// pushed with whatever markdown it is given.
json::value note(const std::string& id, int rev, const std::string& markdown, int64_t updated,
                 bool deleted = false) {
  return json::value({{"id", id},
                      {"title", "T " + id},
                      {"markdown", markdown},
                      {"rev", rev},
                      {"createdAt", updated},
                      {"updatedAt", updated},
                      {"deleted", deleted}});
}

// Works like text_of but on a value that is already parsed. It gives an empty string when v is not
// an object or the field is missing or not a string.
std::string text(const json::value& v, const char* key) {
  return v.is_object() && v.as_object().contains(key) && v.at(key).is_string()
             ? std::string(v.at(key).as_string())
             : std::string();
}

// The account notes with updatedAt above the cursor, oldest first, as the pages pull them.
json::array pull(Api& api, const User& user, int64_t cursor) {
  // The null root_id filter keeps folder notes out. The limit of 500 rows is above what any test
  // here stores.
  auto reply = api.table(user, "documents", "select",
                         {{"columns", {"id", "markdown", "rev", "updated_at_ms", "deleted"}},
                          {"filters",
                           {{{"column", "updated_at_ms"}, {"op", "gt"}, {"value", cursor}},
                            {{"column", "root_id"}, {"op", "is"}, {"value", nullptr}}}},
                          {"order", {{{"column", "updated_at_ms"}}}},
                          {"limit", 500}});
  EXPECT_EQ(reply.status, 200) << reply.body;
  // as_array throws if the select answered with an error object.
  return reply.json().as_array();
}

int64_t now_ms() {
  // Wall-clock milliseconds, on the same scale as the stamps the service stores.
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// Pushes one note through a fixed sequence of revs and texts, checking each answer, then reads
// back what was kept.
TEST(Sync, PushAppliesNewerRevisionsAndCallsTheRestStale) {
  Api api;
  User user = api.new_user("push");
  std::string id = "n-" + random_uuid();
  struct Step {
    int rev;
    std::string markdown;
    bool applied;
    std::string reason;
  };
  // A higher rev is applied. The same rev with the same text is a retry and counts as applied. A
  // lower rev, or the same rev with other text, is stale.
  const Step steps[] = {
      {1, "first", true, ""},
      {1, "first", true, ""},  // the same version again: a retry, answered as applied
      {1, "other text", false, "stale"},
      {2, "second", true, ""},
      {1, "older", false, "stale"},
      {2, "second", true, ""},
      {3, "", true, ""},
  };
  // The `t += 10` in each call gives times of 1,000,010, 1,000,020 and so on, so every push
  // carries a newer time.
  int64_t t = 1'000'000;
  for (const auto& step : steps) {
    auto reply =
        api.rpc(user, "push_documents", {{"docs", {note(id, step.rev, step.markdown, t += 10)}}});
    ASSERT_EQ(reply.status, 200) << reply.body;
    auto result = reply.json().at(0);
    EXPECT_EQ(text(result, "id"), id);
    EXPECT_EQ(result.at("applied").as_bool(), step.applied) << step.rev << " " << step.markdown;
    EXPECT_EQ(text(result, "reason"), step.reason) << step.rev << " " << step.markdown;
  }
  // Seven pushes leave one row at rev 3, and an empty markdown is stored as given.
  auto stored = pull(api, user, 0);
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0].at("rev").as_int64(), 3);
  EXPECT_EQ(stored[0].at("markdown").as_string(), "");

  // A deletion at rev 4 keeps the row as a tombstone and clears its markdown, ignoring the pushed
  // text.
  auto deleted =
      api.rpc(user, "push_documents", {{"docs", {note(id, 4, "ignored", t += 10, true)}}});
  ASSERT_EQ(deleted.status, 200);
  stored = pull(api, user, 0);
  EXPECT_TRUE(stored[0].at("deleted").as_bool());
  EXPECT_EQ(stored[0].at("markdown").as_string(), "");
}

// Each case spoils one note of a five-note batch, and the whole batch must then be refused with
// the case's code.
TEST(Sync, ABatchBreakingADataRuleIsRefusedWholeWithItsCode) {
  Api api;
  User user = api.new_user("batch");
  json::array docs;
  for (int i = 0; i < 5; ++i)
    docs.push_back(note("b" + std::to_string(i) + random_hex(3), 1, "x", 5000));
  struct Case {
    const char* what;
    std::function<void(json::object&)> spoil;
    std::string code;
  };
  const Case cases[] = {
      {"rev as text", [](json::object& d) { d["rev"] = "one"; }, "22023"},
      {"rev not whole", [](json::object& d) { d["rev"] = 1.5; }, "22P02"},
      {"rev zero", [](json::object& d) { d["rev"] = 0; }, "23514"},
      {"no id", [](json::object& d) { d.erase("id"); }, "22023"},
      {"markdown as number", [](json::object& d) { d["markdown"] = 7; }, "22023"},
      {"too long a title", [](json::object& d) { d["title"] = std::string(2000, 't'); }, "23514"},
  };
  for (const auto& c : cases) {
    // A fresh copy for each case, so only the third note of this batch is spoiled.
    json::array batch = docs;
    c.spoil(batch[2].as_object());
    auto reply = api.rpc(user, "push_documents", {{"docs", batch}});
    EXPECT_EQ(reply.status, 400) << c.what << ": " << reply.body;
    EXPECT_EQ(text(reply.json(), "code"), c.code) << c.what;
    // Nothing from any refused batch is stored, not even its four valid notes.
    EXPECT_TRUE(pull(api, user, 0).empty()) << c.what << ": part of a refused batch was kept";
  }
  // The unspoiled batch then applies whole, with one answer per note.
  EXPECT_EQ(api.rpc(user, "push_documents", {{"docs", docs}}).json().as_array().size(), 5u);
  EXPECT_EQ(pull(api, user, 0).size(), 5u);
}

// Account pushes take neither a folder-style id nor a recovery copy of a note that does not exist.
TEST(Sync, AccountPushesRefuseFolderIdsAndMissingRecoverySources) {
  Api api;
  User user = api.new_user("reasons");
  json::value recovery = note("recovery-" + random_hex(8), 1, "copy", 7000);
  recovery.as_object()["recoverySourceDocId"] = "no-such-note";
  // The batch as a whole is not refused: the answer is 200 with a reason for each note, and
  // neither note is stored.
  auto reply = api.rpc(user, "push_documents",
                       {{"docs", {note("fr:" + random_uuid() + "/a.md", 1, "x", 7000), recovery}}});
  ASSERT_EQ(reply.status, 200) << reply.body;
  EXPECT_EQ(text(reply.json().at(0), "reason"), "folder_document_requires_root");
  EXPECT_EQ(text(reply.json().at(1), "reason"), "recovery_source_unavailable");
  EXPECT_TRUE(pull(api, user, 0).empty());
}

// Walks one root through connect, a push before activation, activation, generation and writer
// checks, takeover by a second device, reactivation and switch-off.
TEST(Sync, FolderRootsCheckWriterGenerationAndActive) {
  Api api;
  User user = api.new_user("roots");
  std::string root = random_uuid();
  std::string doc = "fr:" + root + "/a.md";
  // Read by push at each call; it is set to 2 after the takeover and to 3 after the switch-off.
  int64_t generation = 1;
  // Fields in `extra` override the defaults, as p_generation does below.
  auto push = [&](const std::string& writer, int rev, json::value extra = json::object()) {
    json::object args = {{"p_root_id", root},
                         {"p_writer", writer},
                         {"p_generation", generation},
                         {"docs", {note(doc, rev, "t", 9000 + rev)}}};
    for (const auto& field : extra.as_object()) args[field.key()] = field.value();
    return api.rpc(user, "push_folder_documents", args);
  };
  auto first = api.rpc(user, "connect_folder_root", {{"p_root_id", root}, {"p_name", "Notes"}});
  ASSERT_EQ(first.status, 200) << first.body;
  EXPECT_TRUE(first.json().at("connected").as_bool());
  EXPECT_EQ(first.json().at("generation").as_int64(), 1);
  std::string writer = text(first.json(), "writer");
  // The writer is a 64-character token handed to the connecting device.
  EXPECT_EQ(writer.size(), 64u);

  // The root is connected but not yet activated, so pushes are refused with 409.
  auto inactive = push(writer, 1);
  EXPECT_EQ(inactive.status, 409);
  EXPECT_EQ(text(inactive.json(), "message"), "folder_root_inactive");
  EXPECT_EQ(text(inactive.json(), "code"), "55000");

  // Activation with the writer and generation from connect returns the documents the server holds
  // for the root, of which there are none yet.
  auto activated = api.rpc(
      user, "activate_folder_root",
      {{"p_root_id", root}, {"p_writer", writer}, {"p_generation", 1}, {"p_note_count", 1}});
  ASSERT_EQ(activated.status, 200) << activated.body;
  EXPECT_TRUE(activated.json().at("active").as_bool());
  EXPECT_TRUE(activated.json().at("documents").as_array().empty());
  EXPECT_EQ(push(writer, 1).json().at(0).at("applied").as_bool(), true);
  // A wrong generation is refused as a revoked writer, the same as a wrong writer.
  EXPECT_EQ(text(push(writer, 2, {{"p_generation", 7}}).json(), "message"), "root_writer_revoked");
  EXPECT_EQ(push(writer, 2, {{"p_generation", 1}}).json().at(0).at("applied").as_bool(), true);
  // The writer with its first four characters replaced is refused.
  EXPECT_EQ(text(push("0000" + writer.substr(4), 3).json(), "message"), "root_writer_revoked");
  // Both ids fall outside this root: one climbs out with .., the other names another root. Each
  // gets its own per-note reason.
  auto outside = api.rpc(user, "push_folder_documents",
                         {{"p_root_id", root},
                          {"p_writer", writer},
                          {"p_generation", 1},
                          {"docs",
                           {note("fr:" + root + "/../x.md", 1, "t", 9000),
                            note("fr:" + random_uuid() + "/x.md", 1, "t", 9000)}}});
  EXPECT_EQ(text(outside.json().at(0), "reason"), "outside_folder_root");
  EXPECT_EQ(text(outside.json().at(1), "reason"), "outside_folder_root");

  // Another device: connected elsewhere until it takes over, which revokes the first writer.
  auto elsewhere = api.rpc(user, "connect_folder_root", {{"p_root_id", root}, {"p_name", "Notes"}});
  EXPECT_FALSE(elsewhere.json().at("connected").as_bool());
  EXPECT_EQ(text(elsewhere.json(), "reason"), "root_connected_elsewhere");
  // Takeover issues a new writer and raises the generation to 2. After that the first writer gets
  // 403.
  auto takeover = api.rpc(user, "connect_folder_root",
                          {{"p_root_id", root}, {"p_name", "Notes"}, {"p_takeover", true}});
  ASSERT_TRUE(takeover.json().at("connected").as_bool());
  EXPECT_EQ(takeover.json().at("generation").as_int64(), 2);
  std::string second = text(takeover.json(), "writer");
  EXPECT_NE(second, writer);
  generation = 2;
  auto revoked = push(writer, 3);
  EXPECT_EQ(revoked.status, 403);
  EXPECT_EQ(text(revoked.json(), "message"), "root_writer_revoked");
  // The new writer must activate the root before it can push.
  EXPECT_EQ(text(push(second, 3).json(), "message"), "folder_root_inactive");

  // Reactivation lists the note pushed earlier, at rev 2, along with a server time no earlier than
  // that note's stamp.
  auto reactivated = api.rpc(
      user, "activate_folder_root",
      {{"p_root_id", root}, {"p_writer", second}, {"p_generation", 2}, {"p_note_count", 1}});
  ASSERT_EQ(reactivated.status, 200);
  auto listed = reactivated.json().at("documents").as_array();
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(text(listed[0], "id"), doc);
  EXPECT_EQ(listed[0].at("rev").as_int64(), 2);
  EXPECT_GE(reactivated.json().at("serverNowMs").as_int64(), listed[0].at("updatedAt").as_int64());

  // Switching the root off raises the generation again, to 3.
  auto off = api.rpc(user, "deactivate_folder_root", {{"p_root_id", root}, {"p_writer", second}});
  ASSERT_EQ(off.status, 200);
  EXPECT_EQ(off.json().at("generation").as_int64(), 3);
  // With the generation still at 2 the push is refused as revoked; with 3 it is refused as
  // inactive.
  EXPECT_EQ(text(push(second, 3).json(), "message"), "root_writer_revoked")
      << "the generation before the switch-off";
  generation = 3;
  EXPECT_EQ(text(push(second, 3).json(), "message"), "folder_root_inactive");
  // One row per root, here inactive at generation 3.
  auto rows = api.table(user, "folder_roots", "select", {{"columns", {"active", "generation"}}});
  EXPECT_EQ(rows.json(), json::parse(R"([{"active":false,"generation":3}])"));
  // A folder note never enters the account scope.
  EXPECT_TRUE(pull(api, user, 0).empty());
}

TEST(Sync, RenamesMoveTheContentAndLeaveATombstone) {
  Api api;
  User user = api.new_user("remap");
  std::string root = random_uuid();
  std::string writer =
      text(api.rpc(user, "connect_folder_root", {{"p_root_id", root}, {"p_name", "R"}}).json(),
           "writer");
  // No p_note_count is passed here; the call still succeeds.
  ASSERT_EQ(api.rpc(user, "activate_folder_root",
                    {{"p_root_id", root}, {"p_writer", writer}, {"p_generation", 1}})
                .status,
            200);
  std::string a = "fr:" + root + "/a.md", b = "fr:" + root + "/b.md", c = "fr:" + root + "/c.md";
  ASSERT_EQ(api.rpc(user, "push_folder_documents",
                    {{"p_root_id", root},
                     {"p_writer", writer},
                     {"p_generation", 1},
                     {"docs", {note(a, 3, "alpha", 100), note(c, 1, "gamma", 100)}}})
                .status,
            200);
  auto remap = [&](const std::string& from, const std::string& to) {
    return api.rpc(user, "remap_folder_doc",
                   {{"p_root_id", root},
                    {"p_writer", writer},
                    {"p_generation", 1},
                    {"p_old_doc_id", from},
                    {"p_new_doc_id", to}});
  };
  // A missing source, a target already in use and a target in another root give three different
  // codes.
  EXPECT_EQ(text(remap("fr:" + root + "/missing.md", b).json(), "code"), "P0002");
  EXPECT_EQ(text(remap(a, c).json(), "code"), "55000");
  EXPECT_EQ(text(remap(a, "fr:" + random_uuid() + "/b.md").json(), "code"), "22023");
  // Note a, at rev 3, becomes a tombstone at rev 4, and b takes its text at rev 4. Note c is left
  // untouched.
  auto moved = remap(a, b);
  ASSERT_EQ(moved.status, 200) << moved.body;
  auto docs = api.table(
      user, "documents", "select",
      {{"columns", {"id", "markdown", "rev", "deleted"}}, {"order", {{{"column", "id"}}}}});
  // Rows in id order: a's tombstone with empty text, b with a's text, c unchanged.
  EXPECT_EQ(docs.json(), json::parse(R"([{"id":")" + a +
                                     R"(","markdown":"","rev":4,"deleted":true},)"
                                     R"({"id":")" +
                                     b +
                                     R"(","markdown":"alpha","rev":4,"deleted":false},)"
                                     R"({"id":")" +
                                     c + R"(","markdown":"gamma","rev":1,"deleted":false}])"));
  // Account notes rename the same way; folder ids are refused there.
  ASSERT_EQ(api.rpc(user, "push_documents", {{"docs", {note("old", 1, "account", 100)}}}).status,
            200);
  EXPECT_EQ(
      api.rpc(user, "remap_note_doc", {{"p_old_doc_id", "old"}, {"p_new_doc_id", "new"}}).status,
      200);
  // An account note may not be renamed to a folder id.
  EXPECT_EQ(
      text(api.rpc(user, "remap_note_doc", {{"p_old_doc_id", "new"}, {"p_new_doc_id", b}}).json(),
           "code"),
      "22023");
  // The account now holds the tombstone of old and the note new.
  auto account = pull(api, user, 0);
  ASSERT_EQ(account.size(), 2u);
}

TEST(Sync, AdoptionTakesFormerPathNotesIntoTheRoot) {
  Api api;
  User user = api.new_user("adopt");
  // Account notes whose ids look like paths, the form that adoption takes.
  ASSERT_EQ(api.rpc(user, "push_documents",
                    {{"docs",
                      {note("notes/a.md", 2, "legacy a", 100), note("b.md", 1, "legacy b", 100)}}})
                .status,
            200);
  std::string root = random_uuid();
  std::string writer =
      text(api.rpc(user, "connect_folder_root", {{"p_root_id", root}, {"p_name", "R"}}).json(),
           "writer");
  ASSERT_EQ(
      api.rpc(user, "activate_folder_root",
              {{"p_root_id", root}, {"p_writer", writer}, {"p_generation", 1}, {"p_note_count", 0}})
          .status,
      200);
  // Two of the paths match account notes and are adopted; never.md matches none and is counted as
  // skipped.
  auto adopted = api.rpc(user, "adopt_folder_docs",
                         {{"p_root_id", root},
                          {"p_writer", writer},
                          {"p_generation", 1},
                          {"p_paths", {"notes/a.md", "b.md", "never.md"}}});
  ASSERT_EQ(adopted.status, 200) << adopted.body;
  EXPECT_EQ(adopted.json(), json::parse(R"({"adopted":2,"skipped":1})"));
  // A path that climbs out with .. is refused.
  auto bad = api.rpc(
      user, "adopt_folder_docs",
      {{"p_root_id", root}, {"p_writer", writer}, {"p_generation", 1}, {"p_paths", {"../up.md"}}});
  EXPECT_EQ(text(bad.json(), "code"), "22023");
  auto folder = api.table(user, "documents", "select",
                          {{"columns", {"id", "markdown"}},
                           {"filters", {{{"column", "root_id"}, {"op", "eq"}, {"value", root}}}},
                           {"order", {{{"column", "id"}}}}});
  // Adopted notes get folder ids of the form fr:<root>/<path> and keep their text.
  EXPECT_EQ(folder.json(), json::parse(R"([{"id":"fr:)" + root +
                                       R"(/b.md","markdown":"legacy b"},)"
                                       R"({"id":"fr:)" +
                                       root + R"(/notes/a.md","markdown":"legacy a"}])"));
  // The account copies remain behind as tombstones.
  for (const auto& row : pull(api, user, 0)) EXPECT_TRUE(row.at("deleted").as_bool());
}

TEST(Sync, APullAcrossDevicesWhoseClocksDifferByAnHourMissesNothing) {
  Api api;
  User user = api.new_user("clocks");
  int64_t now = now_ms();
  const int64_t hour = 3'600'000;
  // Each cursor is the highest stamp its device has seen.
  int64_t cursor_a = 0, cursor_b = 0;
  auto advance = [](int64_t& cursor, const json::array& rows) {
    for (const auto& row : rows) cursor = std::max(cursor, row.at("updated_at_ms").as_int64());
  };
  // Device A, on time, writes; device B, an hour behind, pulls it and writes later.
  ASSERT_EQ(api.rpc(user, "push_documents", {{"docs", {note("from-a", 1, "a", now)}}}).status, 200);
  // B starts from 0 and sees A's note, and its cursor becomes that note's stamp.
  auto b_sees = pull(api, user, cursor_b);
  ASSERT_EQ(b_sees.size(), 1u);
  advance(cursor_b, b_sees);
  advance(cursor_a, pull(api, user, cursor_a));
  // B's times are an hour behind A's cursor. If they were stored as given they would fall below
  // that cursor and A would skip them.
  ASSERT_EQ(api.rpc(user, "push_documents", {{"docs", {note("from-b", 1, "b", now - hour + 1000)}}})
                .status,
            200);
  ASSERT_EQ(
      api.rpc(user, "push_documents", {{"docs", {note("from-b-2", 1, "b2", now - hour + 2000)}}})
          .status,
      200);
  auto a_sees = pull(api, user, cursor_a);
  ASSERT_EQ(a_sees.size(), 2u) << "a note pushed by the slow clock was passed over";
  EXPECT_EQ(text(a_sees[0], "id"), "from-b");
  EXPECT_EQ(text(a_sees[1], "id"), "from-b-2");
  // The service stamped the note above A's cursor, whatever time B sent.
  EXPECT_GT(a_sees[0].at("updated_at_ms").as_int64(), cursor_a);
  auto b_next = pull(api, user, cursor_b);
  EXPECT_EQ(b_next.size(), 2u);
}

// Pulls the caller's account notes through pull_documents until `more` is false, answering
// every page.
std::vector<json::object> pull_pages(Api& api, const User& user, json::object args) {
  std::vector<json::object> pages;
  // At most 100 pages, so a service that never answers more=false cannot keep the test looping.
  for (int guard = 0; guard < 100; ++guard) {
    auto reply = api.rpc(user, "pull_documents", args);
    EXPECT_EQ(reply.status, 200) << reply.body;
    if (reply.status != 200) break;
    pages.push_back(reply.json().as_object());
    const auto& rows = pages.back().at("rows").as_array();
    // The next page starts after the last row's stamp; an empty page keeps the old cursor.
    if (!rows.empty()) args["p_after_ms"] = rows.back().at("updated_at_ms").as_int64();
    if (!pages.back().at("more").as_bool()) break;
  }
  return pages;
}

TEST(Sync, PullsAreCutAtTheRowAndByteBoundsAndSayWhetherMoreIsLeft) {
  Api api;
  User user = api.new_user("pull-bounds");
  // Five notes of about 1,000 bytes and one of 5,000, pushed in this order (stamps ascend).
  json::array docs;
  for (int i = 0; i < 5; ++i)
    docs.push_back(note("small-" + std::to_string(i), 1, std::string(1000, 'a' + i), 100 + i));
  // The large note comes last in stamp order.
  docs.push_back(note("large", 1, std::string(5000, 'z'), 200));
  ASSERT_EQ(api.rpc(user, "push_documents", {{"docs", docs}}).status, 200);

  struct Case {
    std::string what;
    json::object args;
    std::vector<size_t> page_sizes;
  };
  // With p_limit 2 the six rows come as 2+2+2. With 3,000 bytes, two small rows fit on each page,
  // then small-4 comes alone because adding large would pass the bound, then large alone. The last
  // case leaves p_after_ms out and still gets all six rows.
  const std::vector<Case> cases = {
      {"everything fits", {{"p_after_ms", 0}}, {6}},
      {"two rows a page", {{"p_after_ms", 0}, {"p_limit", 2}}, {2, 2, 2}},
      // Each small row is about 1,300 bytes of JSON: two fit under 3,000, three do not; the
      // large one alone is past the bound and still comes, alone.
      {"3,000 bytes a page", {{"p_after_ms", 0}, {"p_max_bytes", 3000}}, {2, 2, 1, 1}},
      {"one byte a page", {{"p_max_bytes", 1}}, {1, 1, 1, 1, 1, 1}},
  };
  for (const auto& c : cases) {
    auto pages = pull_pages(api, user, c.args);
    std::vector<size_t> sizes;
    std::vector<std::string> ids;
    for (const auto& page : pages) {
      sizes.push_back(page.at("rows").as_array().size());
      for (const auto& row : page.at("rows").as_array()) ids.push_back(text(row, "id"));
    }
    EXPECT_EQ(sizes, c.page_sizes) << c.what;
    EXPECT_EQ(ids, (std::vector<std::string>{"small-0", "small-1", "small-2", "small-3", "small-4",
                                             "large"}))
        << c.what;
    ASSERT_FALSE(pages.empty());
    // more is true on every page except the last.
    for (size_t i = 0; i < pages.size(); ++i)
      EXPECT_EQ(pages[i].at("more").as_bool(), i + 1 < pages.size()) << c.what << " page " << i;
  }

  // By id: only those (an unknown id is no row), in stamp order, under the same bounds.
  auto by_id = api.rpc(user, "pull_documents",
                       {{"p_ids", {"large", "small-3", "never"}}, {"p_max_bytes", 1}});
  ASSERT_EQ(by_id.status, 200) << by_id.body;
  EXPECT_EQ(text(by_id.json().at("rows").at(0), "id"), "small-3");
  EXPECT_EQ(by_id.json().at("rows").as_array().size(), 1u);
  EXPECT_TRUE(by_id.json().at("more").as_bool());
  auto both = api.rpc(user, "pull_documents", {{"p_ids", {"large", "small-3", "never"}}});
  EXPECT_EQ(both.json().at("rows").as_array().size(), 2u);
  EXPECT_FALSE(both.json().at("more").as_bool());
  // Row 1 is large, and each listed column must be present in it.
  json::object row = both.json().at("rows").at(1).as_object();
  for (const char* column :
       {"id", "title", "markdown", "created_at_ms", "updated_at_ms", "rev", "deleted", "locked",
        "deleted_at", "recovery_source_doc_id", "recovery_source_rev", "recovery_source_hash"})
    EXPECT_TRUE(row.contains(column)) << column;

  // Each of these is refused with a code whose class begins with 22.
  const std::vector<std::pair<std::string, json::object>> refused = {
      {"p_limit above 500", {{"p_limit", 501}}},
      {"p_limit 0", {{"p_limit", 0}}},
      {"p_max_bytes above 16 MiB", {{"p_max_bytes", 16 * 1024 * 1024 + 1}}},
      {"p_ids not a list", {{"p_ids", "large"}}},
      {"p_ids over 500", {{"p_ids", json::array(501, json::value("x"))}}},
  };
  for (const auto& [what, args] : refused) {
    auto reply = api.rpc(user, "pull_documents", args);
    EXPECT_EQ(reply.status, 400) << what;
    EXPECT_EQ(text(reply.json(), "code").substr(0, 2), "22") << what << ": " << reply.body;
  }
}

TEST(Sync, ThePullScopeIsTheAccountNotesOrOneRootOrEverything) {
  Api api;
  User user = api.new_user("pull-scope");
  std::string root = random_uuid();
  std::string writer =
      text(api.rpc(user, "connect_folder_root", {{"p_root_id", root}, {"p_name", "R"}}).json(),
           "writer");
  ASSERT_EQ(api.rpc(user, "activate_folder_root",
                    {{"p_root_id", root}, {"p_writer", writer}, {"p_generation", 1}})
                .status,
            200);
  std::string folder_doc = "fr:" + root + "/a.md";
  ASSERT_EQ(api.rpc(user, "push_folder_documents",
                    {{"p_root_id", root},
                     {"p_writer", writer},
                     {"p_generation", 1},
                     {"docs", {note(folder_doc, 1, "f", 100)}}})
                .status,
            200);
  // acc-a is pushed as a tombstone, and it still appears in every pull below.
  ASSERT_EQ(api.rpc(user, "push_documents",
                    {{"docs", {note("acc-b", 2, "b", 100), note("acc-a", 1, "a", 100, true)}}})
                .status,
            200);
  auto ids_of = [](const HttpReply& reply, const char* list) {
    std::vector<std::string> ids;
    json::value body = reply.json();
    json::array rows = list ? body.at(list).as_array() : body.as_array();
    for (const auto& row : rows) ids.push_back(text(row, "id"));
    return ids;
  };
  using Ids = std::vector<std::string>;
  // With no arguments, only account notes come back, in stamp order: acc-b before acc-a, as they
  // were pushed.
  EXPECT_EQ(ids_of(api.rpc(user, "pull_documents", json::object()), "rows"),
            (Ids{"acc-b", "acc-a"}));
  EXPECT_EQ(ids_of(api.rpc(user, "pull_documents", {{"p_root_id", root}}), "rows"),
            (Ids{folder_doc}));
  // p_every_root returns folder notes and account notes together, with the folder note first
  // because it was pushed first.
  EXPECT_EQ(ids_of(api.rpc(user, "pull_documents", {{"p_every_root", true}}), "rows"),
            (Ids{folder_doc, "acc-b", "acc-a"}));
  // An unknown root is refused rather than answered with an empty list.
  EXPECT_EQ(text(api.rpc(user, "pull_documents", {{"p_root_id", random_uuid()}}).json(), "code"),
            "P0002");

  // The rev listing: by id, tombstones included, paged after an id.
  auto revs = api.rpc(user, "list_document_revs", json::object());
  ASSERT_EQ(revs.status, 200) << revs.body;
  EXPECT_EQ(ids_of(revs, nullptr), (Ids{"acc-a", "acc-b"}));
  EXPECT_TRUE(revs.json().at(0).at("deleted").as_bool());
  EXPECT_EQ(revs.json().at(1).at("rev").as_int64(), 2);
  EXPECT_TRUE(revs.json().at(1).as_object().contains("updatedAt"));
  EXPECT_EQ(ids_of(api.rpc(user, "list_document_revs", {{"p_limit", 1}}), nullptr), (Ids{"acc-a"}));
  EXPECT_EQ(ids_of(api.rpc(user, "list_document_revs", {{"p_after_id", "acc-a"}}), nullptr),
            (Ids{"acc-b"}));
  EXPECT_EQ(ids_of(api.rpc(user, "list_document_revs", {{"p_root_id", root}}), nullptr),
            (Ids{folder_doc}));
  // p_limit 1001 is past the listing's bound.
  EXPECT_EQ(text(api.rpc(user, "list_document_revs", {{"p_limit", 1001}}).json(), "code"), "22023");
}

// Every stored stamp is above the one before it, whatever the pushed time says; a time ahead
// of the clock is kept; the answer names the stamp stored.
TEST(Sync, TheHybridClockStampsEveryWriteAfterTheLastOne) {
  Api api;
  User user = api.new_user("stamps");
  int64_t now = now_ms();
  struct Step {
    std::string id;
    int64_t pushed;
    int64_t expected;  // 0: one more than the stamp before
  };
  // With now = T: first is stored at T, behind at T+1, same at T+2, ahead keeps T+3,600,000, and
  // behind-again gets T+3,600,001.
  const std::vector<Step> steps = {
      {"first", now, now},      {"behind", now - 3'600'000, 0},
      {"same", now, 0},         {"ahead", now + 3'600'000, now + 3'600'000},
      {"behind-again", now, 0},
  };
  int64_t last = 0;
  for (const auto& step : steps) {
    auto reply =
        api.rpc(user, "push_documents", {{"docs", {note(step.id, 1, step.id, step.pushed)}}});
    ASSERT_EQ(reply.status, 200) << reply.body;
    int64_t stamped = reply.json().at(0).at("updatedAt").as_int64();
    // An expected value of zero means one above the last stored stamp.
    EXPECT_EQ(stamped, step.expected ? step.expected : last + 1) << step.id;
    auto stored = api.rpc(user, "pull_documents", {{"p_ids", {step.id}}});
    // The stamp named in the push answer is the same one pull_documents returns.
    EXPECT_EQ(stored.json().at("rows").at(0).at("updated_at_ms").as_int64(), stamped) << step.id;
    last = stamped;
  }
}

// Every folder call that takes a writer must refuse a wrong, null or missing generation, and a
// refused push must write nothing.
TEST(Sync, EveryFolderCallWithTheWriterChecksItsGeneration) {
  Api api;
  User user = api.new_user("generations");
  std::string root = random_uuid();
  // Each connect with takeover raises the generation by one and issues a new writer.
  auto connect = [&](bool takeover) {
    return text(api.rpc(user, "connect_folder_root",
                        {{"p_root_id", root}, {"p_name", "R"}, {"p_takeover", takeover}})
                    .json(),
                "writer");
  };
  std::string writer = connect(false);
  ASSERT_EQ(api.rpc(user, "activate_folder_root",
                    {{"p_root_id", root}, {"p_writer", writer}, {"p_generation", 1}})
                .status,
            200);
  std::string a = "fr:" + root + "/a.md";
  ASSERT_EQ(api.rpc(user, "push_folder_documents",
                    {{"p_root_id", root},
                     {"p_writer", writer},
                     {"p_generation", 1},
                     {"docs", {note(a, 1, "a", 100)}}})
                .status,
            200);
  // Builds the four folder calls that carry a writer, all with this generation. `base` copies
  // `writer` at each call, so a new writer takes effect the next time calls() runs.
  auto calls = [&](const json::value& generation) {
    json::object base = {{"p_root_id", root}, {"p_writer", writer}, {"p_generation", generation}};
    auto with = [&](json::object extra) {
      json::object args = base;
      for (const auto& field : extra) args[field.key()] = field.value();
      return args;
    };
    return std::vector<std::pair<std::string, json::object>>{
        {"activate_folder_root", with({})},
        {"push_folder_documents", with({{"docs", {note(a, 5, "x", 100)}}})},
        {"adopt_folder_docs", with({{"p_paths", {"x.md"}}})},
        {"remap_folder_doc", with({{"p_old_doc_id", a}, {"p_new_doc_id", "fr:" + root + "/b.md"}})},
    };
  };
  // Generation 2 has not been issued at this point, so all four calls are refused as revoked with
  // 403.
  for (const auto& [name, args] : calls(2)) {
    auto reply = api.rpc(user, name, args);
    EXPECT_EQ(reply.status, 403) << name << ": " << reply.body;
    EXPECT_EQ(text(reply.json(), "message"), "root_writer_revoked") << name;
  }
  for (const auto& [name, args] : calls(nullptr)) {
    EXPECT_EQ(text(api.rpc(user, name, args).json(), "code"), "22023") << name << " without one";
  }
  // Leaving p_generation out gives a different code from passing null.
  for (const auto& [name, args] : calls(1)) {
    json::object missing = args;
    missing.erase("p_generation");
    EXPECT_EQ(text(api.rpc(user, name, missing).json(), "code"), "42883") << name << " left out";
  }
  // After a takeover and a reconnect of this device the generation is what tells them apart.
  connect(true);
  // Two takeovers bring the generation to 3; only the second writer is kept.
  std::string again = connect(true);
  writer = again;
  // The current writer paired with the old generation 2 is still refused.
  for (const auto& [name, args] : calls(2)) {
    EXPECT_EQ(text(api.rpc(user, name, args).json(), "message"), "root_writer_revoked") << name;
  }
  auto current = api.rpc(user, "activate_folder_root",
                         {{"p_root_id", root}, {"p_writer", again}, {"p_generation", 3}});
  EXPECT_EQ(current.status, 200) << current.body;
  EXPECT_EQ(current.json().at("generation").as_int64(), 3);
  // Every push above carried rev 5 and was refused, so a still holds its first text.
  auto docs = api.rpc(user, "pull_documents", {{"p_root_id", root}});
  EXPECT_EQ(text(docs.json().at("rows").at(0), "markdown"), "a") << "a refused push wrote nothing";
}

// Two threads push the same two notes in opposite orders, 25 rounds each, and every push must
// succeed.
TEST(Sync, ConcurrentPushesOfTheSameNotesInOtherOrdersNeverDeadlock) {
  Api setup;
  User user = setup.new_user("concurrent");
  std::atomic<int> failures{0};
  auto pusher = [&](bool reversed) {
    // Each thread has its own client, so the two threads push at the same time.
    Api api;
    for (int round = 1; round <= 25; ++round) {
      // The rev is round*2+reversed: round 1 gives 2 and 3, round 25 gives 50 and 51. So the
      // reversed thread's push is the newest in each round, and the last rev is 51.
      json::array docs = {note("p", round * 2 + reversed, "x", 100 + round),
                          note("q", round * 2 + reversed, "y", 100 + round)};
      // The reversed thread sends q before p, so the two threads touch the notes in opposite
      // sequences.
      if (reversed) std::swap(docs[0], docs[1]);
      auto reply = api.rpc(user, "push_documents", {{"docs", docs}});
      if (reply.status != 200) {
        ++failures;
        ADD_FAILURE() << reply.body;
      }
    }
  };
  std::thread a(pusher, false), b(pusher, true);
  a.join();
  b.join();
  EXPECT_EQ(failures, 0);
  auto stored = pull(setup, user, 0);
  ASSERT_EQ(stored.size(), 2u);
  // Both notes end at 51, the reversed thread's last rev, whichever push landed first.
  for (const auto& row : stored) EXPECT_EQ(row.at("rev").as_int64(), 51);
}

TEST(Sync, ReconciliationsResolveKeepingTheStoredVersion) {
  Api api;
  User user = api.new_user("reconcile");
  ASSERT_EQ(
      api.rpc(user, "push_documents", {{"docs", {note("held", 4, "server text", 100)}}}).status,
      200);
  // No reconciliation is open yet, so the answer is JSON null.
  EXPECT_TRUE(
      api.rpc(user, "get_document_sync_reconciliation", {{"p_doc_id", "held"}}).json().is_null());
  // Nothing in this service opens one yet: the organizing features will; here it is planted.
  auto db = PgConnection::open(suite().conninfo);
  ASSERT_TRUE(db.ok());
  std::string conflict = random_uuid();
  // Planted with canonical rev 4 and the SHA-256 hashes of the server's text and the local text.
  auto planted = (*db)->exec(
      "INSERT INTO data.document_sync_reconciliations (user_id, conflict_id, doc_id, "
      "canonical_revision,"
      " canonical_hash, local_hash, local_title, local_markdown, created_at_ms)"
      " VALUES ($1::uuid, $2::uuid, 'held', 4, $3, $4, 'Held', 'my draft', 1)",
      {user.id, conflict, sha256_hex("server text"), sha256_hex("my draft")});
  ASSERT_TRUE(planted.ok()) << planted.error().message;
  auto open = api.rpc(user, "get_document_sync_reconciliation", {{"p_doc_id", "held"}});
  EXPECT_EQ(text(open.json(), "conflictId"), conflict);
  EXPECT_EQ(open.json().at("canonicalRevision").as_int64(), 4);
  auto resolve = [&](int revision) {
    return api.rpc(user, "resolve_note_sync_conflict",
                   {{"p_conflict_id", conflict},
                    {"p_expected_current_revision", revision},
                    {"p_resolution", "keep_server"}});
  };
  // An expected revision other than the stored 4 is refused.
  EXPECT_EQ(text(resolve(3).json(), "code"), "55000");
  auto done = resolve(4);
  ASSERT_EQ(done.status, 200) << done.body;
  // keep_server leaves held as it is and saves the local draft as a new recovery note.
  std::string recovery = text(done.json(), "recoveryDocId");
  EXPECT_TRUE(recovery.starts_with("recovery-"));
  auto copy = api.table(user, "documents", "select",
                        {{"columns", {"markdown", "recovery_source_doc_id", "recovery_source_rev"}},
                         {"filters", {{{"column", "id"}, {"op", "eq"}, {"value", recovery}}}}});
  EXPECT_EQ(
      copy.json(),
      json::parse(
          R"([{"markdown":"my draft","recovery_source_doc_id":"held","recovery_source_rev":4}])"));
  // The conflict is gone once resolved, so a second resolve finds nothing.
  EXPECT_EQ(text(resolve(4).json(), "code"), "P0002");
  EXPECT_TRUE(
      api.rpc(user, "get_document_sync_reconciliation", {{"p_doc_id", "held"}}).json().is_null());
}

}  // namespace
}  // namespace orvane::service::testing
