// The eight note and folder commands as a page calls them: their keys, reply forms and
// refusals through the real dispatcher.
#include <gtest/gtest.h>

#include <boost/json.hpp>
#include <filesystem>

#include "support/call_helpers.hpp"
#include "support/temp_dir.hpp"

namespace orvane {
namespace {

using testing::call;
using testing::text_of;

// Each test gets a fresh folder and fake application. run serializes the arguments, expects the
// call to be handled, and returns the reply as text, with errors prefixed "error:".
class NoteFileCommands : public ::testing::Test {
 protected:
  std::string run(const std::string& command, boost::json::object args) {
    auto outcome = call(app, command, boost::json::serialize(args));
    EXPECT_TRUE(outcome.handled) << command;
    return text_of(outcome.reply);
  }
  std::string quoted(const std::string& text) {
    // Paths are compared in their JSON-serialized form, so any escapes in them match the reply.
    return boost::json::serialize(boost::json::value(text));
  }
  testing::TempDir dir;
  fake::FakeApp app;
};

TEST_F(NoteFileCommands, EachCommandAnswersItsReplyForm) {
  const std::string vault = dir.path();
  EXPECT_EQ(run("vault_new", {{"vault", vault}, {"suggestedTitle", "Plan"}}), "\"Plan.md\"");
  EXPECT_EQ(run("vault_make_dir", {{"vault", vault}, {"name", "Projects"}}), "\"Projects\"");
  // A backslash in newPath comes back as a forward slash in the answered path.
  EXPECT_EQ(
      run("vault_move", {{"vault", vault}, {"path", "Plan.md"}, {"newPath", "Projects\\Plan.md"}}),
      "\"Projects/Plan.md\"");
  EXPECT_EQ(
      run("vault_rename", {{"vault", vault}, {"path", "Projects\\Plan.md"}, {"newTitle", "Goal"}}),
      "\"Projects/Goal.md\"");
  EXPECT_EQ(run("vault_subdirs", {{"vault", vault}}), "[\"Projects\"]");
  // A successful delete answers JSON null.
  EXPECT_EQ(run("vault_delete", {{"vault", vault}, {"path", "Projects/Goal.md"}}), "null");
  EXPECT_FALSE(dir.exists("Projects/Goal.md"));

  // The source file lives in a separate folder, and the import copies it into the vault root under
  // the same file name.
  testing::TempDir outside;
  const std::string source = outside.write("report.pdf", "%PDF");
  EXPECT_EQ(run("vault_import_file", {{"vault", vault}, {"src", source}}), "\"report.pdf\"");
  EXPECT_EQ(dir.read("report.pdf"), "%PDF");

  const std::string real = std::filesystem::canonical(vault).string();
  // The ".." is resolved away, so the answer is the vault's real path; here comparisonKey equals
  // path.
  EXPECT_EQ(run("vault_canonical_path", {{"vault", vault + "/Projects/.."}}),
            "{\"path\":" + quoted(real) + ",\"comparisonKey\":" + quoted(real) + "}");
}

TEST_F(NoteFileCommands, CommandFailuresArriveAsTheirMessage) {
  const std::string vault = dir.path();
  dir.write("a.md", "A");
  dir.write("b.md", "B");
  EXPECT_EQ(run("vault_new", {{"vault", vault + "/missing"}, {"suggestedTitle", "x"}}),
            "error:vault not found: " + vault + "/missing");
  EXPECT_EQ(run("vault_move", {{"vault", vault}, {"path", "a.md"}, {"newPath", "b.md"}}),
            "error:destination already exists");
  EXPECT_EQ(run("vault_rename", {{"vault", vault}, {"path", "c.md"}, {"newTitle", "x"}}),
            "error:source not found: c.md");
  EXPECT_EQ(run("vault_make_dir", {{"vault", vault}, {"name", " "}}), "error:empty folder name");
  // For a missing folder, vault_subdirs answers an empty array, not an error.
  EXPECT_EQ(run("vault_subdirs", {{"vault", vault + "/missing"}}), "[]");
  EXPECT_EQ(run("vault_canonical_path", {{"vault", vault + "/a.md"}}), "error:not a folder");
}

TEST_F(NoteFileCommands, MissingOrMistypedArgumentsAreRefusedBeforeAnyWork) {
  const std::string vault = dir.path();
  struct Case {
    const char* command;
    boost::json::object args;
    const char* key;
  };
  const Case cases[] = {
      {"vault_new", {{"vault", vault}}, "suggestedTitle"},
      {"vault_new", {{"suggestedTitle", "x"}}, "vault"},
      {"vault_rename", {{"vault", vault}, {"path", "a.md"}}, "newTitle"},
      {"vault_move", {{"vault", vault}, {"path", "a.md"}}, "newPath"},
      {"vault_delete", {{"vault", vault}}, "path"},
      {"vault_make_dir", {{"vault", vault}}, "name"},
      {"vault_subdirs", {}, "vault"},
      {"vault_import_file", {{"vault", vault}}, "src"},
      {"vault_canonical_path", {}, "vault"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(run(c.command, c.args), std::string("error:invalid args `") + c.key +
                                          "` for command `" + c.command + "`: command " +
                                          c.command + " missing required key " + c.key);
  }
  // A null for a required string is a type error, not a missing key.
  EXPECT_EQ(run("vault_new", {{"vault", vault}, {"suggestedTitle", nullptr}}),
            "error:invalid args `suggestedTitle` for command `vault_new`: invalid type: null, "
            "expected a string");
  EXPECT_EQ(run("vault_make_dir", {{"vault", vault}, {"name", 3}}),
            "error:invalid args `name` for command `vault_make_dir`: invalid type: integer `3`, "
            "expected a string");
  // The files named in the cases were never created, so an empty vault shows that each refusal
  // happened before any work.
  EXPECT_TRUE(std::filesystem::is_empty(vault)) << "a refused call must change nothing";
}

}  // namespace
}  // namespace orvane
