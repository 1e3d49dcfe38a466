// The change thread fed through its channel by the test, so batches are exactly controlled.
#include "watcher/watcher_thread.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <thread>

#include "support/temp_dir.hpp"
#include "watcher/watch_fixture.hpp"

namespace orvane::watcher {
namespace {

using os::FsEvent;
using os::FsEventKind;

// Runs run_watcher_thread on a std::thread fed by a channel the test owns, so each test decides
// exactly when notifications arrive and when the channel closes.
class ChangeThread : public ::testing::Test {
 protected:
  void start() {
    auto [sender, receiver] = NotificationChannel::make();
    sender_.emplace(std::move(sender));
    // The thread reads app and dir through this, so the fixture must outlive it; TearDown joins it
    // for that reason. The lambda is mutable so the receiver can be moved out of its capture.
    thread_ = std::thread([this, receiver = std::move(receiver)]() mutable {
      run_watcher_thread(std::move(receiver), &app, dir.path(), "V");
    });
  }
  void send_created(const std::string& relative) {
    // The notification carries an absolute path, while events report it relative to the vault, as
    // "a.md".
    sender_->send(FsEvent{FsEventKind::created, {dir.at(relative)}});
  }
  // Closing the channel must end the thread.
  void close_and_join() {
    sender_.reset();
    thread_.join();
  }
  void TearDown() override {
    // If an ASSERT fails before the test joins, this still closes and joins; destroying a joinable
    // std::thread would call std::terminate.
    if (thread_.joinable()) close_and_join();
  }

  testing::TempDir dir;
  fake::FakeApp app;
  // Held in an optional so start can create it and close_and_join can destroy it to close the
  // channel.
  std::optional<NotificationSender> sender_;
  std::thread thread_;
};

TEST_F(ChangeThread, NotificationsAfterTheWindowStartTheNextBatch) {
  dir.write("a.md", "a");
  dir.write("b.md", "b");
  start();
  send_created("a.md");
  // The 50 ms margin puts the second notification clearly after the first batch's window has
  // ended.
  std::this_thread::sleep_for(kBatchWindow + std::chrono::milliseconds(50));
  send_created("b.md");
  // Waiting before closing matters: closing also flushes the gathered batch, which could hide
  // whether the window split them.
  ASSERT_TRUE(testing::eventually([&] { return testing::changed_events(app).size() >= 2; }));
  close_and_join();
  const auto events = testing::changed_events(app);
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].vault, "V");
  EXPECT_EQ(events[0].paths, std::vector<std::string>{"a.md"});
  EXPECT_EQ(events[1].paths, std::vector<std::string>{"b.md"});
}

TEST_F(ChangeThread, LaterNotificationsNeverExtendTheWindow) {
  // 40 notifications 20 ms apart span about 800 ms.
  constexpr int kCount = 40;
  constexpr auto kGap = std::chrono::milliseconds(20);
  for (int i = 0; i < kCount; ++i) dir.write("n" + std::to_string(i) + ".md", "n");
  start();
  // A steady stream over about 800 ms: a window that grew with each arrival would make it
  // one batch; fixed windows of 200 ms make at least four.
  for (int i = 0; i < kCount; ++i) {
    send_created("n" + std::to_string(i) + ".md");
    std::this_thread::sleep_for(kGap);
  }
  ASSERT_TRUE(testing::eventually([&] { return testing::reported_paths(app).size() == kCount; }));
  close_and_join();
  const auto events = testing::changed_events(app);
  EXPECT_GE(events.size(), 4u);
  std::size_t reported = 0;
  for (const auto& event : events) reported += event.paths.size();
  // reported_paths is a set, so it cannot show a path sent twice; the per-event sum of 40 can.
  EXPECT_EQ(reported, static_cast<std::size_t>(kCount)) << "each path in exactly one batch";
}

TEST_F(ChangeThread, ClosingTheChannelStillSendsTheGatheredBatchThenEnds) {
  dir.write("a.md", "a");
  start();
  send_created("a.md");
  // Closing right away, while the first window is still open, checks that the batch is sent on
  // close instead of being dropped.
  close_and_join();
  const auto events = testing::changed_events(app);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].paths, std::vector<std::string>{"a.md"});
}

TEST_F(ChangeThread, AClosedChannelEndsTheThreadWithoutAnEvent) {
  start();
  close_and_join();
  // All events are checked, not only vault:changed ones.
  EXPECT_TRUE(app.events().empty());
}

TEST_F(ChangeThread, AWatcherErrorSendsAnEventEvenWithNothingChanged) {
  dir.write("a.md", "a");
  start();
  // An error arrives with no file notification before it.
  sender_->send(os::FsError{"lost"});
  ASSERT_TRUE(testing::eventually([&] { return !testing::changed_events(app).empty(); }));
  close_and_join();
  const auto events = app.events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].target, std::nullopt) << "sent to every window";
  EXPECT_EQ(boost::json::serialize(events[0].payload), R"({"vault":"V","paths":[],"renames":[]})");
}

}  // namespace
}  // namespace orvane::watcher
