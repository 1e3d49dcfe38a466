/*
 * Tests the vault_search command end to end through the call helpers: a temporary folder holds a
 * small vault, a fake app receives the call, and the reply is read back either as text or as an
 * error string. The cases check the JSON shape of the hits, that a failure from the search itself
 * reaches the caller with its own text, and that argument errors name the first key that is
 * missing or has the wrong type.
 */
#include "lib/commands/search_commands.hpp"

#include <gtest/gtest.h>

#include <boost/json.hpp>

#include "support/call_helpers.hpp"
#include "support/temp_dir.hpp"

namespace orvane {
namespace {

using testing::call;
using testing::error_of;
using testing::text_of;

// Builds the argument body as serialized JSON, so a query keeps any surrounding spaces exactly as
// given.
std::string search_args(const std::string& vault, const std::string& query) {
  return boost::json::serialize(boost::json::object{{"vault", vault}, {"query", query}});
}

TEST(VaultSearchCommand, AnswersTheHitsAsJsonInFieldOrder) {
  testing::TempDir dir;
  dir.write("v/notes/plan.md", "# Plan\nThe big idea.\n");
  fake::FakeApp app;
  // The query " BIG " has other case and padding, yet the test expects it to match "big"; the
  // snippet joins the file's lines with spaces.
  const auto outcome = call(app, "vault_search", search_args(dir.at("v"), " BIG "));
  ASSERT_TRUE(outcome.handled);
  EXPECT_EQ(text_of(outcome.reply),
            R"([{"path":"notes/plan.md","title":"Plan","snippet":"# Plan The big idea. "}])");
  EXPECT_EQ(text_of(call(app, "vault_search", search_args(dir.at("v"), "absent")).reply), "[]");
}

TEST(VaultSearchCommand, ItsFailuresPassUnchanged) {
  testing::TempDir dir;
  fake::FakeApp app;
  const std::string missing = dir.at("missing");
  EXPECT_EQ(error_of(call(app, "vault_search", search_args(missing, "x")).reply),
            "vault is not a directory: " + missing);
}

TEST(VaultSearchCommand, ArgumentsAreTakenInOrder) {
  testing::TempDir dir;
  fake::FakeApp app;
  const std::string vault = boost::json::serialize(boost::json::value(dir.path()));
  // Only the vault is given here, so query is reported; the next call gives a numeric query but no
  // vault, and vault is the one named, so vault is read before query.
  EXPECT_EQ(error_of(call(app, "vault_search", R"({"vault":)" + vault + "}").reply),
            "invalid args `query` for command `vault_search`: command vault_search missing "
            "required key query");
  EXPECT_EQ(error_of(call(app, "vault_search", R"({"query":3})").reply),
            "invalid args `vault` for command `vault_search`: command vault_search missing "
            "required key vault");
  EXPECT_EQ(
      error_of(call(app, "vault_search", R"({"vault":)" + vault + R"(,"query":["x"]})").reply),
      "invalid args `query` for command `vault_search`: invalid type: sequence, expected a "
      "string");
}

}  // namespace
}  // namespace orvane
