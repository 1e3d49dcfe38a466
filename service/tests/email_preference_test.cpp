// E-mail updates: off until the account turns them on; on, one reminder goes out on the
// account's second day through the shared mail queue, once however many servers send.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "crypto.hpp"
#include "pg.hpp"
#include "service_fixture.hpp"

namespace orvane::service::testing {
namespace {

namespace fs = std::filesystem;
namespace json = boost::json;

// One day in milliseconds, 86,400,000. The reminder falls due this long after sign-up.
constexpr int64_t kDayMs = 24LL * 3600 * 1000;

// A uniquely named folder, removed with everything in it when the test ends. Errors while removing
// are ignored.
struct TempFolder {
  fs::path path = fs::temp_directory_path() / ("orvane-reminder-" + random_hex(6));
  ~TempFolder() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
};

std::string read_file(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The reminder mails to `email` in the outbox folders.
std::vector<std::string> reminders_in(const std::vector<fs::path>& folders,
                                      const std::string& email) {
  std::vector<std::string> found;
  for (const auto& folder : folders) {
    std::error_code ec;
    // A folder that does not exist yet gives no entries instead of throwing.
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
      std::string text = read_file(entry.path());
      // Whole header lines are matched between line ends, so an address that merely ends with the
      // one sought does not count.
      if (text.find("\r\nTo: " + email + "\r\n") != std::string::npos &&
          text.find("\r\nX-Orvane-Mail-Kind: reminder\r\n") != std::string::npos) {
        found.push_back(text);
      }
    }
  }
  return found;
}

struct Reminder {
  bool queued = false;
  bool sent = false;
  // The defaults stand for no reminder row at all.
  int64_t due_after_sign_up = 0;
};

Reminder reminder_of(const User& user) {
  auto db = PgConnection::open(suite().conninfo);
  EXPECT_TRUE(db.ok());
  // due_after_sign_up is the time the next attempt is due minus the account's creation time, both
  // in milliseconds.
  auto row = (*db)->exec(
      "SELECT q.sent_at_ms IS NOT NULL, q.next_attempt_at_ms - u.created_at_ms"
      " FROM auth.mail_queue q JOIN auth.users u ON u.id = q.user_id"
      " WHERE q.user_id = $1::uuid AND q.kind = 'reminder'",
      {user.id});
  EXPECT_TRUE(row.ok());
  // No row means nothing is queued, and more than one row is itself a failure.
  if (!row || row->rows() == 0) return {};
  EXPECT_EQ(row->rows(), 1);
  // The engine prints a true boolean as "t".
  return {true, row->at(0, 0) == "t", std::stoll(row->text(0, 1))};
}

HttpReply set_updates(Api& api, const User& user, bool on) {
  return api.rpc(user, "email_preference_set", {{"p_enabled", on}});
}

std::string updates_of(Api& api, const User& user) {
  return api.rpc(user, "email_preference_get", json::object()).body;
}

// Moves the clock through a test endpoint, so day-long waits take no real time. An ASSERT here
// ends only this helper.
void advance_clock(Api& api, int64_t ms) {
  ASSERT_EQ(api.send("POST", "/__test/clock", {{"advanceMs", ms}}).status, 200);
}

TEST(EmailUpdates, OffUntilTurnedOnAndTurningOffDropsTheWaitingReminder) {
  Api api;
  User user = api.new_user("updates");
  EXPECT_EQ(updates_of(api, user), "false");
  EXPECT_FALSE(reminder_of(user).queued);

  EXPECT_EQ(set_updates(api, user, true).body, "true");
  EXPECT_EQ(updates_of(api, user), "true");
  Reminder waiting = reminder_of(user);
  EXPECT_TRUE(waiting.queued);
  EXPECT_FALSE(waiting.sent);
  EXPECT_EQ(waiting.due_after_sign_up, kDayMs);  // the start of the second day

  // Turning updates off removes the reminder still waiting, and turning them on again queues a new
  // one.
  EXPECT_EQ(set_updates(api, user, false).body, "false");
  EXPECT_EQ(updates_of(api, user), "false");
  EXPECT_FALSE(reminder_of(user).queued);
  EXPECT_EQ(set_updates(api, user, true).body, "true");
  EXPECT_TRUE(reminder_of(user).queued);

  // Only a true or false.
  EXPECT_EQ(api.rpc(user, "email_preference_set", {{"p_enabled", nullptr}}).status, 400);
  EXPECT_EQ(api.rpc(user, "email_preference_set", {{"p_enabled", "maybe"}}).status, 400);
  // The refused values left the setting as it was.
  EXPECT_EQ(updates_of(api, user), "true");
}

TEST(EmailUpdates, TheReminderGoesOutOnceOnTheSecondDayFromTwoServers) {
  TempFolder folder;
  MailSettings first, second;
  first.mail_dir = (folder.path / "first").string();
  second.mail_dir = (folder.path / "second").string();
  // Each server writes mail to its own folder and polls every 20 ms. Both read the one queue, so
  // exactly one mail across the two folders shows the reminder went out once.
  first.poll_ms = second.poll_ms = 20;
  auto a = own_service({}, suite_config(), first);
  auto b = own_service({}, suite_config(), second);
  ASSERT_TRUE(a && b);
  Api api;
  User user = api.new_user("reminder");
  ASSERT_EQ(set_updates(api, user, true).body, "true");

  // One second past the due time.
  advance_clock(api, kDayMs + 1000);
  // Waits until the queue row is marked sent before looking in the folders.
  ASSERT_TRUE(wait_until([&] { return reminder_of(user).sent; }));
  auto mails = reminders_in({first.mail_dir, second.mail_dir}, user.email);
  ASSERT_EQ(mails.size(), 1u);
  EXPECT_NE(mails[0].find("\r\nSubject: Your Orvane notes are waiting\r\n"), std::string::npos);
  EXPECT_NE(mails[0].find("\r\n" + suite().service->web_origin + "/app\r\n"), std::string::npos)
      << mails[0];

  // Sent is sent: off and on again queues no second one (signed in again: the clock moved
  // past the first token).
  User again = user;
  auto session = api.send("POST", "/auth/v1/token?grant_type=password",
                          {{"email", user.email}, {"password", user.password}});
  ASSERT_EQ(session.status, 200) << session.body;
  again.access_token = text_of(session, "access_token");
  ASSERT_EQ(set_updates(api, again, false).body, "false");
  ASSERT_EQ(set_updates(api, again, true).body, "true");
  Reminder after = reminder_of(user);
  // The sent row stays, still marked sent, and reminder_of's single-row check shows that no second
  // row was added.
  EXPECT_TRUE(after.queued && after.sent);
}

TEST(EmailUpdates, TurnedOnAfterTheSecondDayQueuesNothing) {
  Api api;
  User user = api.new_user("late-updates");
  // Two days and a second on is past the reminder's day, so turning updates on records the choice
  // but queues nothing. Signing in again replaces the old token.
  advance_clock(api, 2 * kDayMs + 1000);
  auto session = api.send("POST", "/auth/v1/token?grant_type=password",
                          {{"email", user.email}, {"password", user.password}});
  ASSERT_EQ(session.status, 200) << session.body;
  user.access_token = text_of(session, "access_token");
  EXPECT_EQ(set_updates(api, user, true).body, "true");
  EXPECT_EQ(updates_of(api, user), "true");
  EXPECT_FALSE(reminder_of(user).queued);
}

}  // namespace
}  // namespace orvane::service::testing
