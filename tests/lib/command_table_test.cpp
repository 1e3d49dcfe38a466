#include "lib/command_table.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "lib/args.hpp"
#include "lib/dispatch.hpp"
#include "platform/app/ipc/arg_errors.hpp"
#include "support/call_helpers.hpp"
#include "support/temp_dir.hpp"
#include "watcher/start_watcher.hpp"

namespace orvane {
namespace {

using testing::call;
using testing::error_of;
using testing::text_of;

bool optional_kind(ArgKind kind) {
  return kind == ArgKind::optional_string || kind == ArgKind::optional_u64;
}

// A value of the kind. Every text names a place inside the test's folder, so no command given
// these arguments reaches anything outside it.
boost::json::value value_of(ArgKind kind, const std::string& place) {
  switch (kind) {
    case ArgKind::string:
      return boost::json::value(place);
    case ArgKind::optional_string:
    case ArgKind::optional_u64:
      return nullptr;
    case ArgKind::string_array:
      return boost::json::array{};
    case ArgKind::byte_array:
      return boost::json::array{1, 2};
  }
  return nullptr;
}

// A value of the wrong kind for an optional argument.
boost::json::value wrong_value_of(ArgKind kind) {
  return kind == ArgKind::optional_u64 ? boost::json::value("7") : boost::json::value(7);
}

// Every argument of the row, but for `left_out` and with `replaced` given another value.
std::string arguments_of(const CommandRow& row, const std::string& place,
                         std::optional<std::string_view> left_out = std::nullopt,
                         std::optional<std::string_view> replaced = std::nullopt) {
  boost::json::object object;
  for (const ArgRule& arg : row.args) {
    if (arg.key == left_out) continue;
    object[arg.key] = arg.key == replaced ? wrong_value_of(arg.kind) : value_of(arg.kind, place);
  }
  return boost::json::serialize(object);
}

// A window the row lets call the command, and one it does not.
std::string allowed_window(const CommandRow& row) {
  return row.windows == CommandWindows::capture ? "capture" : "main";
}

std::string refused_window(const CommandRow& row) {
  return row.windows == CommandWindows::capture ? "main" : "capture";
}

// The generated rows against the dispatcher's answers: each command is reached by its name and
// takes exactly the keys and kinds its row gives, so the pages' types (generated from the same
// table) send what the native side reads.
TEST(CommandTable, EveryCommandTakesTheKeysOfItsRow) {
  testing::TempDir dir;
  fake::FakeApp app;
  watcher::install_watcher_registry(app);  // the watch commands look for it before their keys
  const std::string place = dir.at("place");
  ASSERT_FALSE(command_table().empty());
  for (const CommandRow& row : command_table()) {
    const std::string name(row.name);
    SCOPED_TRACE(name);
    const std::string window = allowed_window(row);

    auto whole = call(app, name, arguments_of(row, place), window);
    EXPECT_TRUE(whole.handled);
    if (const auto* error = std::get_if<CommandError>(&whole.reply)) {
      EXPECT_FALSE(error->message.starts_with("invalid args")) << error->message;
    }

    for (const ArgRule& arg : row.args) {
      const std::string key(arg.key);
      SCOPED_TRACE(key);
      if (optional_kind(arg.kind)) {
        auto wrong = call(app, name, arguments_of(row, place, std::nullopt, arg.key), window);
        EXPECT_TRUE(
            error_of(wrong.reply)
                .starts_with("invalid args `" + key + "` for command `" + name + "`: invalid type"))
            << error_of(wrong.reply);
      } else {
        auto missing = call(app, name, arguments_of(row, place, arg.key), window);
        EXPECT_EQ(error_of(missing.reply),
                  invalid_args(name, key, missing_key_reason(name, key)).message);
      }
    }
  }
}

TEST(CommandTable, ACommandForSomeWindowsRefusesTheOthers) {
  testing::TempDir dir;
  fake::FakeApp app;
  int restricted = 0;
  for (const CommandRow& row : command_table()) {
    if (row.windows == CommandWindows::any) continue;
    ++restricted;
    SCOPED_TRACE(std::string(row.name));
    auto outcome =
        call(app, std::string(row.name), arguments_of(row, dir.at("place")), refused_window(row));
    EXPECT_TRUE(std::holds_alternative<CommandError>(outcome.reply)) << text_of(outcome.reply);
  }
  EXPECT_GT(restricted, 0);
}

TEST(CommandTable, NamesAreFoundWhateverTheirLength) {
  for (const auto& row : command_table()) {
    EXPECT_EQ(find_command(row.name), &row) << row.name;
    EXPECT_GE(row.name.size(), 9u) << row.name;
    EXPECT_LE(row.name.size(), 23u) << row.name;
  }
}

TEST(CommandArguments, AKeyOrKindTheRowDoesNotGiveIsRefused) {
  const Call read{"vault_read", boost::json::parse(R"({"vault":"/v","path":"a.md","pth":"a"})"),
                  "main", nullptr, Responder([](CommandReply) {})};
  // C++ asking for a misspelt key, or a listed key as another kind: refused, not read.
  auto misspelt = args::string_arg(read, "pth");
  ASSERT_FALSE(misspelt);
  EXPECT_EQ(misspelt.message(),
            "invalid args `pth` for command `vault_read`: command vault_read reads key pth, "
            "which its row of the command table does not give as string");
  auto other_kind = args::optional_string_arg(read, "path");
  ASSERT_FALSE(other_kind);
  EXPECT_EQ(other_kind.message(),
            "invalid args `path` for command `vault_read`: command vault_read reads key path, "
            "which its row of the command table does not give as optional string");
  auto listed = args::string_arg(read, "path");
  ASSERT_TRUE(listed);
  EXPECT_EQ(*listed, "a.md");
}

TEST(CommandArguments, AKeyMisspeltByThePageIsRefusedByTheKeyItMisses) {
  fake::FakeApp app;
  auto outcome = call(app, "vault_read", R"({"vault":"/v","pth":"a.md"})");
  EXPECT_EQ(error_of(outcome.reply),
            "invalid args `path` for command `vault_read`: command vault_read missing required "
            "key path");
}

}  // namespace
}  // namespace orvane
