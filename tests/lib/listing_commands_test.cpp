/*
 * Tests call the vault_list command through the dispatcher. They check the JSON listing field by
 * field, and that the command's own failures pass through unchanged. They check that argument
 * errors are raised inside the task on another thread, and that dispatch returns before the folder
 * walk starts. They also run concurrent calls and check how listing_reply turns a dropped or
 * failed job into an error. Helpers build the one-key argument object and set file times to exact
 * millisecond values.
 */
#include "lib/commands/listing_commands.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <boost/asio/post.hpp>
#include <future>
#include <thread>

#include "lib/dispatch.hpp"
#include "support/call_helpers.hpp"
#include "support/temp_dir.hpp"

namespace orvane {
namespace {

using testing::call;
using testing::error_of;
using testing::text_of;

std::string vault_args(const std::string& vault) {
  return boost::json::serialize(boost::json::object{{"vault", vault}});
}

// For example, 4102444800123 ms becomes 4102444800 seconds and 123000000 nanoseconds.
void set_mtime_ms(const std::string& path, std::uint64_t ms) {
  const struct timespec time {
    static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000
  };
  const struct timespec times[2] = {time, time};
  // The same time is set for both access and modification. A flags value of 0 follows a symbolic
  // link to its target.
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

TEST(VaultListCommand, AnswersTheListingAsJsonInFieldOrder) {
  testing::TempDir dir;
  set_mtime_ms(dir.write("v/old.md", "12"), 1000);
  set_mtime_ms(dir.write("v/sub/new.txt", "1234"), 4102444800123);
  // The .ignore rule matches new.txt, which is still listed but with ignored set to true.
  dir.write("v/.ignore", "*.txt\n");
  fake::FakeApp app;
  const auto outcome = call(app, "vault_list", vault_args(dir.at("v")));
  ASSERT_TRUE(outcome.handled);
  const std::string text = text_of(outcome.reply);
  // caseSensitive depends on the file system under the test; everything else is fixed.
  const auto at = text.find(",\"caseSensitive\":");
  ASSERT_NE(at, std::string::npos) << text;
  EXPECT_EQ(
      text.substr(0, at),
      "{\"files\":[{\"path\":\"sub/new.txt\",\"title\":\"new.txt\",\"modified\":4102444800123,"
      "\"size\":4,\"ignored\":true},{\"path\":\"old.md\",\"title\":\"old.md\","
      "\"modified\":1000,\"size\":2,\"ignored\":false}],\"unreadable\":[]");
  const std::string rest = text.substr(at);
  EXPECT_TRUE(rest == ",\"caseSensitive\":true,\"rootReadable\":true}" ||
              rest == ",\"caseSensitive\":false,\"rootReadable\":true}" ||
              rest == ",\"caseSensitive\":null,\"rootReadable\":true}")
      << rest;
}

TEST(VaultListCommand, ItsOwnFailuresPassUnchanged) {
  testing::TempDir dir;
  fake::FakeApp app;
  // The path is built inside the test folder, and the error echoes it exactly as given.
  const std::string missing = dir.at("C:/missing");
  EXPECT_EQ(error_of(call(app, "vault_list", vault_args(missing)).reply),
            "vault not found: " + missing);
  dir.write("file.md", "x");
  EXPECT_EQ(error_of(call(app, "vault_list", vault_args(dir.at("file.md"))).reply),
            "vault is not a directory: " + dir.at("file.md"));
}

TEST(VaultListCommand, ArgumentErrorsComeFromTheTask) {
  fake::FakeApp app;
  for (const char* args : {"{}", "{\"vault\":3}", "{\"vault\":null}"}) {
    SCOPED_TRACE(args);
    const std::thread::id caller = std::this_thread::get_id();
    std::promise<std::pair<std::string, std::thread::id>> answer;
    Call c{"vault_list", boost::json::parse(args), "main", &app, Responder([&](CommandReply r) {
             answer.set_value({text_of(r), std::this_thread::get_id()});
           })};
    // A known name is dispatched even when its arguments are wrong; the refusal comes later,
    // through the Responder.
    ASSERT_TRUE(dispatch_command(c));
    const auto [text, thread] = answer.get_future().get();
    EXPECT_EQ(text.rfind("error:invalid args `vault` for command `vault_list`: ", 0), 0u) << text;
    // The reply comes from a thread other than the caller's, so the vault key was read inside the
    // task, not during dispatch.
    EXPECT_NE(thread, caller);
  }
}

TEST(VaultListCommand, ReturnsToTheCallerBeforeTheWalkStarts) {
  testing::TempDir dir;
  dir.write("v/before.md", "x");
  // Hold every blocking thread, so no walk can run until the test lets go.
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  // Every blocker waits on the shared future, so the listing's job queues behind them until
  // release.
  constexpr int kBlockers = 256;  // more than the pool has threads
  for (int i = 0; i < kBlockers; ++i) {
    boost::asio::post(runtime::blocking_pool(), [released] { released.wait(); });
  }
  std::promise<std::string> answer;
  fake::FakeApp app;
  Call c{"vault_list", boost::json::parse(vault_args(dir.at("v"))), "main", &app,
         Responder([&](CommandReply r) { answer.set_value(text_of(r)); })};
  ASSERT_TRUE(dispatch_command(c));
  // Written after dispatch returned: a walk that ran during dispatch would miss it.
  dir.write("v/after.md", "x");
  release.set_value();
  const std::string text = answer.get_future().get();
  // Both names present shows the walk ran only after dispatch had returned.
  EXPECT_NE(text.find("\"after.md\""), std::string::npos) << text;
  EXPECT_NE(text.find("\"before.md\""), std::string::npos) << text;
}

TEST(VaultListCommand, TenCallsAtOnceAreEachAnsweredCompletely) {
  testing::TempDir dir;
  for (int i = 0; i < 40; ++i)
    dir.write("v/d" + std::to_string(i % 5) + "/n" + std::to_string(i) + ".md", "x");
  fake::FakeApp app;
  std::vector<std::promise<std::string>> answers(10);
  for (auto& answer : answers) {
    Call c{"vault_list", boost::json::parse(vault_args(dir.at("v"))), "main", &app,
           Responder([&answer](CommandReply r) { answer.set_value(text_of(r)); })};
    ASSERT_TRUE(dispatch_command(c));
  }
  for (auto& answer : answers) {
    const auto json = boost::json::parse(answer.get_future().get());
    EXPECT_EQ(json.at("files").as_array().size(), 40u);
  }
}

TEST(VaultListCommand, AJobTheRuntimeDroppedAnswersTheLeadText) {
  runtime::JobOutcome<Result<vault::VaultListing>> dropped(
      runtime::JobNotCompleted{runtime::kJobCancelledText});
  // A job the runtime did not complete is answered with "list task failed: " and its text.
  EXPECT_EQ(error_of(commands::listing_reply(std::move(dropped))),
            "list task failed: task was cancelled");
  runtime::JobOutcome<Result<vault::VaultListing>> failed(
      std::in_place_index<0>, Result<vault::VaultListing>(fail("vault not found: x")));
  // A job that completed with a failed result passes its message on without a prefix.
  EXPECT_EQ(error_of(commands::listing_reply(std::move(failed))), "vault not found: x");
}

}  // namespace
}  // namespace orvane
