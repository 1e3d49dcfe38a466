/*
 * Checks Responder's single-reply rule: racing answers from eight threads deliver once, and a
 * Responder destroyed unanswered delivers a CommandError carrying kDroppedText.
 */
#include <gtest/gtest.h>

#include <thread>

#include "platform/app/ipc/call.hpp"

namespace orvane {
namespace {

TEST(Responder, AnswersExactlyOnceFromAnyThread) {
  std::atomic<int> deliveries{0};
  // The count is atomic because the callback may run on any of the eight threads.
  Responder responder([&](CommandReply) { deliveries++; });
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i) {
    threads.emplace_back([&] { responder.answer(boost::json::value(1)); });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(deliveries.load(), 1);
  // answered() reports that a reply has gone out.
  EXPECT_TRUE(responder.answered());
}

TEST(Responder, DroppedUnansweredItAnswersAnError) {
  std::string received;
  {
    Responder responder(
        [&](CommandReply reply) { received = std::get<CommandError>(reply).message; });
    Responder moved = std::move(responder);  // the moved-from one must not answer
  }
  EXPECT_EQ(received, Responder::kDroppedText);
}

}  // namespace
}  // namespace orvane
