// The table interface: values are data whatever they hold, names are checked against the
// catalogue before any SQL runs, the engine's codes reach the caller, switched-off tables
// and procedures answer as missing.
#include <gtest/gtest.h>

#include "catalogue.hpp"
#include "service_fixture.hpp"
#include "table_query.hpp"

namespace orvane::service::testing {
namespace {

namespace json = boost::json;

// Reads the "code" field from a reply whose body is a JSON object and returns an empty string
// otherwise, so a reply without an error object fails the comparison instead of throwing.
std::string code_of(const HttpReply& reply) {
  auto value = reply.json();
  return value.is_object() && value.as_object().contains("code")
             ? std::string(value.at("code").as_string())
             : std::string();
}

// Each name is inserted and then read back with an equality filter. Exactly one row with a
// byte-for-byte equal name shows that quotes, comment markers, percent signs, backslashes and
// dollar quoting were stored and matched as plain text.
TEST(TableApi, FilterValuesAreDataWhateverTheyHold) {
  Api api;
  User user = api.new_user("values");
  // The names must stay distinct, because the check at the end expects one row per entry for this
  // fresh user.
  const std::string names[] = {
      "plain",
      "it's quoted",
      "x'; DROP TABLE data.workspaces; --",
      "/* comment */ name",
      "100% sure",
      "back\\slash \"double\"",
      "$1 and $$dollar$$",
  };
  for (const auto& name : names) {
    auto made = api.table(user, "workspaces", "insert", {{"rows", {{{"name", name}}}}});
    ASSERT_EQ(made.status, 201) << name << ": " << made.body;
  }
  for (const auto& name : names) {
    auto found = api.table(user, "workspaces", "select",
                           {{"columns", {"name"}},
                            {"filters", {{{"column", "name"}, {"op", "eq"}, {"value", name}}}}});
    ASSERT_EQ(found.status, 200) << name << ": " << found.body;
    // A value that was read as SQL or as a pattern could match no rows or several rows, not
    // exactly one.
    ASSERT_EQ(found.json().as_array().size(), 1u) << name;
    EXPECT_EQ(found.json().at(0).at("name").as_string(), name);
  }
  // "%" is a wildcard only where a pattern is asked for.
  auto pattern =
      api.table(user, "workspaces", "select",
                {{"filters", {{{"column", "name"}, {"op", "like"}, {"value", "%sure"}}}}});
  // Only "100% sure" ends in "sure", so the like pattern finds one row.
  EXPECT_EQ(pattern.json().as_array().size(), 1u);
  auto literal = api.table(user, "workspaces", "select",
                           {{"filters", {{{"column", "name"}, {"op", "eq"}, {"value", "%"}}}}});
  // Under "eq" a lone "%" is literal, and no stored name is that single character.
  EXPECT_TRUE(literal.json().as_array().empty());
  // "nope" matches nothing, so two rows come back. Descending order puts "plain" before "it's
  // quoted" because 'p' sorts after 'i'.
  auto in_list = api.table(
      user, "workspaces", "select",
      {{"filters",
        {{{"column", "name"}, {"op", "in"}, {"value", {"plain", "it's quoted", "nope"}}}}},
       {"order", {{{"column", "name"}, {"ascending", false}}}}});
  ASSERT_EQ(in_list.json().as_array().size(), 2u);
  EXPECT_EQ(in_list.json().at(0).at("name").as_string(), "plain");
  // An empty body selects every row. The count shows that none of the earlier requests added or
  // removed rows.
  auto all = api.table(user, "workspaces", "select", json::object());
  EXPECT_EQ(all.json().as_array().size(), std::size(names));
}

// The expected codes follow PostgreSQL SQLSTATE values: 42P01 for an unknown table, 42703 for an
// unknown column, 22023 for an invalid parameter, 42501 for insufficient privilege and 42883 for
// an unknown function.
TEST(TableApi, NamesOutsideTheCatalogueAreRefusedBeforeAnySqlRuns) {
  Api api;
  User user = api.new_user("names");
  struct Case {
    std::string path;
    json::value body;
    int status;
    std::string code;
  };
  // The cases cover three kinds of name. Unknown, system or semicolon-bearing table names answer
  // 404. Column names outside the catalogue, including the hidden writer_hash and the misspelt
  // "nam", answer 400. For procedures, an unknown name, an extra argument and a missing argument
  // all answer 404.
  const Case cases[] = {
      {"/rest/v1/no_such_table/select", json::object(), 404, "42P01"},
      {"/rest/v1/pg_authid/select", json::object(), 404, "42P01"},
      {"/rest/v1/documents;drop/select", json::object(), 404, "42P01"},
      {"/rest/v1/workspaces/select", {{"columns", {"name", "password"}}}, 400, "42703"},
      {"/rest/v1/workspaces/select",
       {{"filters", {{{"column", "name\" OR true --"}, {"op", "eq"}, {"value", "x"}}}}},
       400,
       "42703"},
      {"/rest/v1/workspaces/select", {{"order", {{{"column", "1; select 1"}}}}}, 400, "42703"},
      {"/rest/v1/folder_roots/select", {{"columns", {"writer_hash"}}}, 400, "42703"},
      {"/rest/v1/workspaces/insert", {{"rows", {{{"nam", "x"}}}}}, 400, "42703"},
      {"/rest/v1/workspaces/select",
       {{"filters", {{{"column", "name"}, {"op", "; DROP"}, {"value", "x"}}}}},
       400,
       "22023"},
      {"/rest/v1/workspaces/delete", json::object(), 400, "22023"},
      {"/rest/v1/documents/insert", {{"rows", {{{"id", "x"}}}}}, 403, "42501"},
      {"/rest/v1/documents/update",
       {{"values", {{"markdown", "x"}}},
        {"filters", {{{"column", "id"}, {"op", "eq"}, {"value", "x"}}}}},
       403,
       "42501"},
      {"/rpc/v1/no_such_procedure", json::object(), 404, "42883"},
      {"/rpc/v1/push_documents", {{"docs", json::array()}, {"p_extra", 1}}, 404, "42883"},
      {"/rpc/v1/connect_folder_root", {{"p_name", "x"}}, 404, "42883"},
  };
  // send is used instead of table so that the path itself can carry the malformed names.
  for (const auto& c : cases) {
    auto reply = api.send("POST", c.path, c.body, user.access_token);
    EXPECT_EQ(reply.status, c.status)
        << c.path << " " << json::serialize(c.body) << ": " << reply.body;
    EXPECT_EQ(code_of(reply), c.code) << c.path << " " << json::serialize(c.body);
  }
  // The hidden column does not appear in a full read either.
  ASSERT_EQ(
      api.rpc(user, "connect_folder_root", {{"p_root_id", random_uuid()}, {"p_name", "R"}}).status,
      200);
  auto roots = api.table(user, "folder_roots", "select", json::object());
  ASSERT_EQ(roots.json().as_array().size(), 1u);
  // The column stays hidden even when the request names no columns.
  EXPECT_FALSE(roots.json().at(0).as_object().contains("writer_hash"));
}

// The statement is built without a server, so the generated SQL text and its parameter list can be
// inspected directly.
TEST(TableApi, BuiltStatementsCarryValuesOnlyAsParameters) {
  TableInfo table;
  table.name = "workspaces";
  table.can_select = true;
  table.columns = {{"id", "uuid"}, {"name", "text"}};
  const std::string hostile = "x'); DELETE FROM data.workspaces; --";
  // The JSON is assembled by concatenation. The hostile text has no double quote or backslash, so
  // parsing returns it unchanged for the comparison with hostile.
  auto statement = build_table_statement(
      table, TableAction::select,
      json::parse(R"({"filters":[{"column":"name","op":"eq","value":")" +
                  std::string("x'); DELETE FROM data.workspaces; --") + R"("}]})")
          .as_object());
  ASSERT_TRUE(statement.ok());
  // Since DELETE is absent from the SQL, the value was not spliced into the text. The single
  // parameter carries it verbatim.
  EXPECT_EQ(statement->sql.find("DELETE"), std::string::npos) << statement->sql;
  ASSERT_EQ(statement->params.size(), 1u);
  EXPECT_EQ(*statement->params[0], hostile);
}

TEST(TableApi, EngineCodesReachTheCaller) {
  Api api;
  User user = api.new_user("codes");
  ASSERT_EQ(api.table(user, "workspaces", "insert", {{"rows", {{{"name", "Once"}}}}}).status, 201);
  auto duplicate = api.table(user, "workspaces", "insert", {{"rows", {{{"name", "Once"}}}}});
  // Inserting the same name twice for one user gives 409 with 23505, a unique violation.
  EXPECT_EQ(duplicate.status, 409);
  EXPECT_EQ(code_of(duplicate), "23505");
  // Two rows both marked as default in a single insert also give 23505.
  auto second_default = api.table(
      user, "workspaces", "insert",
      {{"rows", {{{"name", "A"}, {"is_default", true}}, {{"name", "B"}, {"is_default", true}}}}});
  EXPECT_EQ(code_of(second_default), "23505");
  auto bad_uuid =
      api.table(user, "workspaces", "select",
                {{"filters", {{{"column", "id"}, {"op", "eq"}, {"value", "not-a-uuid"}}}}});
  // A non-UUID value against the uuid column gives 22P02, invalid text representation, with status
  // 400.
  EXPECT_EQ(bad_uuid.status, 400);
  EXPECT_EQ(code_of(bad_uuid), "22P02");
  auto too_long =
      api.table(user, "workspaces", "insert", {{"rows", {{{"name", std::string(300, 'n')}}}}});
  // A 300-character name gives 23514, a check violation. The status is not asserted here.
  EXPECT_EQ(code_of(too_long), "23514");
  // An upsert on the key updates in place.
  auto upserted = api.table(
      user, "workspaces", "insert",
      {{"rows", {{{"name", "Once"}, {"is_default", false}}}}, {"onConflict", {"user_id", "name"}}});
  EXPECT_EQ(upserted.status, 201) << upserted.body;
}

TEST(TableApi, SwitchedOffTablesAndProceduresAnswerAsMissing) {
  Api api;
  User user = api.new_user("switch");
  // A fatal assertion inside the lambda returns only from the lambda, so the test goes on even if
  // a toggle fails.
  auto toggle = [&](const char* kind, const char* name, bool off) {
    ASSERT_EQ(
        api.send("POST", "/__test/switch", {{"kind", kind}, {"name", name}, {"off", off}}).status,
        200);
  };
  toggle("table", "workspaces", true);
  auto table = api.table(user, "workspaces", "select", json::object());
  // A switched-off table answers exactly like the unknown tables in the name cases, with 404 and
  // 42P01.
  EXPECT_EQ(table.status, 404);
  EXPECT_EQ(code_of(table), "42P01");
  toggle("table", "workspaces", false);
  // Switching the table back on restores normal reads, so the switch is reversible.
  EXPECT_EQ(api.table(user, "workspaces", "select", json::object()).status, 200);

  toggle("procedure", "push_documents", true);
  auto procedure = api.rpc(user, "push_documents", {{"docs", json::array()}});
  EXPECT_EQ(procedure.status, 404);
  EXPECT_EQ(code_of(procedure), "42883");
  toggle("procedure", "push_documents", false);
  // With the procedure switched back on, an empty docs array is accepted and the reply is 200.
  EXPECT_EQ(api.rpc(user, "push_documents", {{"docs", json::array()}}).status, 200);
}

}  // namespace
}  // namespace orvane::service::testing
