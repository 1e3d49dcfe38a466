// orvane-invoke with --events prints the batches of a watched vault, as a developer sees them.
#include <gtest/gtest.h>

#include <boost/json.hpp>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "support/temp_dir.hpp"

namespace orvane {
namespace {

TEST(OrvaneInvokeEvents, PrintsTheBatchesOfScriptedOutsideWrites) {
  testing::TempDir dir;
  dir.write("a.md", "note a");
  const std::string command = std::string(ORVANE_INVOKE_PATH) +
                              " vault_watch_start '{\"vault\":\"" + dir.path() + "\"}' --events 6";
  FILE* out = popen(command.c_str(), "r");
  ASSERT_NE(out, nullptr);
  char line[65536];
  ASSERT_NE(fgets(line, sizeof line, out), nullptr);
  EXPECT_STREQ(line, "null\n");

  // Writes further apart than a batch window, so each makes its own batch.
  dir.write("b.md", "note b");
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  std::filesystem::rename(dir.at("a.md"), dir.at("c.md"));

  std::vector<boost::json::value> events;
  while (fgets(line, sizeof line, out) != nullptr) events.push_back(boost::json::parse(line));
  EXPECT_EQ(pclose(out), 0);
  ASSERT_EQ(events.size(), 2u);
  for (const auto& event : events) {
    EXPECT_EQ(event.at("event"), "vault:changed");
    EXPECT_TRUE(event.at("target").is_null());
  }
  EXPECT_EQ(boost::json::serialize(events[0].at("payload")),
            R"({"vault":")" + dir.path() + R"(","paths":["b.md"],"renames":[]})");
  EXPECT_EQ(boost::json::serialize(events[1].at("payload")),
            R"({"vault":")" + dir.path() +
                R"(","paths":["a.md","c.md"],"renames":[{"from":"a.md","to":"c.md"}]})");
}

}  // namespace
}  // namespace orvane
