/*
 * Tests the command-line check that turns automation on and the removal of the inspector server
 * variables from the process environment.
 */
#include "platform/app/ui/automation.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace orvane {
namespace {

TEST(Automation, OnlyTheExactFlagTurnsItOn) {
  struct Case {
    std::vector<std::string> arguments;
    bool requested;
  };
  // Only an argument exactly equal to "--automation" counts, at any position; a value suffix,
  // other case, single dash, longer path or trailing space does not.
  const Case cases[] = {
      {{}, false},
      {{"--automation"}, true},
      {{"--verbose", "--automation"}, true},
      {{"--automation=1"}, false},
      {{"--Automation"}, false},
      {{"-automation"}, false},
      {{"notes/--automation"}, false},
      {{"--automation "}, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(automation_requested(c.arguments), c.requested)
        << (c.arguments.empty() ? "(none)" : c.arguments.front());
  }
}

TEST(Automation, RemovingTheInspectorVariablesLeavesTheRestOfTheEnvironment) {
  ::setenv("WEBKIT_INSPECTOR_SERVER", "127.0.0.1:4444", 1);
  ::setenv("WEBKIT_INSPECTOR_HTTP_SERVER", "127.0.0.1:4445", 1);
  ::setenv("ORVANE_AUTOMATION_TEST_KEEP", "kept", 1);
  // Both inspector variables must be gone afterwards while an unrelated variable survives with its
  // value.
  remove_inspector_variables();
  EXPECT_EQ(std::getenv("WEBKIT_INSPECTOR_SERVER"), nullptr);
  EXPECT_EQ(std::getenv("WEBKIT_INSPECTOR_HTTP_SERVER"), nullptr);
  ASSERT_NE(std::getenv("ORVANE_AUTOMATION_TEST_KEEP"), nullptr);
  EXPECT_STREQ(std::getenv("ORVANE_AUTOMATION_TEST_KEEP"), "kept");
  ::unsetenv("ORVANE_AUTOMATION_TEST_KEEP");
  // Calling again when the variables are already absent must still complete.
  remove_inspector_variables();  // nothing to remove is no failure
}

}  // namespace
}  // namespace orvane
