/*
 * Checks run_process and build_environment: arguments reach the program unparsed, both output
 * streams are drained together, standard input is empty, the environment is inherited with named
 * edits, and the working folder and time limit apply. Ending by a signal is told apart from an
 * exit code. The run helper turns a launch failure into a test failure with an empty
 * ProcessOutput, and shell builds a spec that runs a script under sh -c.
 */
#include "platform/os/process.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>

#include "support/temp_dir.hpp"

namespace orvane::os {
namespace {

ProcessOutput run(ProcessSpec launch) {
  auto result = run_process(launch);
  if (!result) {
    ADD_FAILURE() << result.message();
    // An empty ProcessOutput lets the calling test go on; its own expectations then fail as well.
    return {};
  }
  return std::move(*result);
}

ProcessSpec shell(std::string script) {
  ProcessSpec launch;
  launch.program = "sh";
  launch.arguments = {"-c", std::move(script)};
  return launch;
}

TEST(BuildEnvironment, AppliesNamedChangesInOrder) {
  // Null-terminated like environ, with GIT_DIR twice and one entry that has no '='.
  const char* base[] = {"HOME=/home/u",   "GIT_DIR=/elsewhere", "PATH=/bin", "LANG=C",
                        "GIT_DIR=/twice", "NOEQUALS",           nullptr};
  const EnvChange changes[] = {
      {"PATH", "/usr/bin"},         // keeps its place
      {"GIT_DIR", std::nullopt},    // every copy goes
      {"ABSENT", std::nullopt},     // nothing to remove
      {"GIT_OPTIONAL_LOCKS", "0"},  // new names go last
      {"LANG", ""},                 // an empty value is still a value
  };
  // Traced: PATH is replaced in place, both GIT_DIR entries go, ABSENT changes nothing, LANG
  // becomes empty in place, NOEQUALS is kept, and GIT_OPTIONAL_LOCKS is appended last.
  EXPECT_EQ(build_environment(base, changes),
            (std::vector<std::string>{"HOME=/home/u", "PATH=/usr/bin", "LANG=", "NOEQUALS",
                                      "GIT_OPTIONAL_LOCKS=0"}));
  // A null base with no changes gives an empty environment.
  EXPECT_TRUE(build_environment(nullptr, {}).empty());
}

TEST(RunProcess, PassesArgumentsAsTheyAreWithNoShell) {
  ProcessSpec launch;
  launch.program = "printf";
  // Shell metacharacters, quotes, a glob and an empty argument; printf repeats its format once per
  // argument, so each one prints in brackets exactly as passed.
  launch.arguments = {"[%s]\\n", "two words", "$(touch pwned)", "a;b", "'q'", "*", ""};
  testing::TempDir dir;
  launch.working_dir = dir.path();
  auto output = run(launch);
  EXPECT_TRUE(output.succeeded());
  EXPECT_EQ(output.out, "[two words]\n[$(touch pwned)]\n[a;b]\n['q']\n[*]\n[]\n");
  // Had a shell expanded $(touch pwned), the file would exist in the working folder.
  EXPECT_FALSE(dir.exists("pwned"));
}

TEST(RunProcess, ReadsBothStreamsWithoutStalling) {
  // Each stream gets far more than a pipe holds, stderr first: reading only stdout would
  // leave the child blocked on a full stderr pipe forever.
  auto output =
      run(shell("head -c 3000000 /dev/zero | tr '\\0' e >&2; "
                "head -c 2000000 /dev/zero | tr '\\0' o; exit 3"));
  EXPECT_EQ(output.exit_code, 3);
  EXPECT_FALSE(output.succeeded());
  EXPECT_EQ(output.err, std::string(3000000, 'e'));
  EXPECT_EQ(output.out, std::string(2000000, 'o'));
}

TEST(RunProcess, StandardInputIsEmpty) {
  ProcessSpec launch;
  // cat reads standard input until end of file; it finishing at once with no output shows stdin is
  // empty and already at its end.
  launch.program = "cat";
  auto output = run(launch);
  EXPECT_TRUE(output.succeeded());
  EXPECT_EQ(output.out, "");
}

TEST(RunProcess, EnvironmentIsInheritedWithTheNamedChanges) {
  ::setenv("ORVANE_TEST_KEPT", "kept", 1);
  ::setenv("ORVANE_TEST_GONE", "still here", 1);
  // ${ORVANE_TEST_GONE-unset} prints unset only when the variable is absent, not merely empty, so
  // it tells a removal from a blank value.
  auto launch = shell("echo \"$ORVANE_TEST_KEPT|${ORVANE_TEST_GONE-unset}|$ORVANE_TEST_NEW\"");
  launch.environment = {{"ORVANE_TEST_GONE", std::nullopt}, {"ORVANE_TEST_NEW", "new value"}};
  EXPECT_EQ(run(launch).out, "kept|unset|new value\n");
  ::unsetenv("ORVANE_TEST_KEPT");
  ::unsetenv("ORVANE_TEST_GONE");
}

TEST(RunProcess, RunsInTheGivenFolder) {
  testing::TempDir dir;
  auto launch = shell("pwd -P");
  launch.working_dir = dir.path();
  // pwd -P prints the physical path, so the temporary folder is resolved with realpath before
  // comparing, in case it sits under a symbolic link.
  char resolved[PATH_MAX];
  ASSERT_NE(realpath(dir.path().c_str(), resolved), nullptr);
  EXPECT_EQ(run(launch).out, std::string(resolved) + "\n");
}

// A name looked up on PATH and an absolute path that does not exist both report errno 2 in the
// same text.
TEST(RunProcess, AMissingProgramIsAFailureWithTheSystemText) {
  ProcessSpec launch;
  launch.program = "orvane-no-such-program";
  auto result = run_process(launch);
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.message(), "No such file or directory (os error 2)");

  launch.program = "/nonexistent/folder/program";
  result = run_process(launch);
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.message(), "No such file or directory (os error 2)");
}

TEST(RunProcess, TheTimeLimitEndsTheProgramAndWhatItStarted) {
  // The background sleep inherits the pipes; only ending the whole group lets us finish.
  auto launch = shell("echo started; sleep 60 & sleep 60");
  launch.time_limit = std::chrono::milliseconds(300);
  // With a 300 ms limit and 30 s of slack, the timing check only shows the run did not wait out
  // either 60 second sleep.
  const auto start = std::chrono::steady_clock::now();
  auto output = run(launch);
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_TRUE(output.timed_out);
  // A run ended by the time limit has no exit code.
  EXPECT_FALSE(output.exit_code.has_value());
  EXPECT_FALSE(output.succeeded());
  EXPECT_EQ(output.out, "started\n");
  EXPECT_LT(took, std::chrono::seconds(30)) << "the limit did not stop the run";
}

TEST(RunProcess, AProgramWithinItsLimitIsNotStopped) {
  auto launch = shell("sleep 0.1; echo done");
  launch.time_limit = std::chrono::seconds(30);
  auto output = run(launch);
  EXPECT_FALSE(output.timed_out);
  EXPECT_TRUE(output.succeeded());
  EXPECT_EQ(output.out, "done\n");
}

TEST(RunProcess, ASignalEndIsNoExitCode) {
  // The shell sends SIGTERM to itself; the result records the signal, has no exit code, and is not
  // a timeout.
  auto output = run(shell("kill -TERM $$"));
  EXPECT_FALSE(output.exit_code.has_value());
  EXPECT_EQ(output.signal, SIGTERM);
  EXPECT_FALSE(output.timed_out);
}

}  // namespace
}  // namespace orvane::os
