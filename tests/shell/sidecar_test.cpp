/*
 * Tests run_sidecar, which starts a program with an argument list, a working folder and extra
 * environment variables. It waits for the program and reports the collected standard error, the
 * exit code and whether reading failed. Most cases run /bin/sh -c with a script built by script()
 * and read back what the script printed to standard error, since standard output is dropped. Start
 * failures come back as an error value whose message holds the system text, and run_ok turns such
 * a failure into a test failure.
 */
#include "shell/sidecar.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "support/temp_dir.hpp"

namespace orvane::shell {
namespace {

// A request that runs a small sh script; its arguments follow as $1, $2, ...
SidecarRequest script(const std::string& body, std::vector<std::string> arguments = {},
                      std::string folder = "/") {
  // "sh" fills $0 for the -c script, so the caller's arguments start at $1 rather than the first
  // being taken as the script name; the empty braces leave the environment unchanged.
  SidecarRequest request{"/bin/sh", {"-c", body, "sh"}, std::move(folder), {}};
  request.arguments.insert(request.arguments.end(), arguments.begin(), arguments.end());
  return request;
}

// After a start failure this answers a default SidecarEnded, so the test goes on with empty fields
// besides the recorded failure.
SidecarEnded run_ok(const SidecarRequest& request) {
  auto ended = run_sidecar(request);
  if (!ended) {
    ADD_FAILURE() << ended.message();
    return {};
  }
  return *ended;
}

TEST(RunSidecar, ArgumentsArriveUnchangedWithNoShellInBetween) {
  // Each argument holds something a shell would expand, split or strip; each one printed in its
  // own brackets, the empty one included, shows it arrived as one unchanged argument.
  auto ended = run_ok(script(R"(for a; do printf '[%s]' "$a" >&2; done)",
                             {"two words", "$(touch /tmp/x)", "'q'", "", "a;b|c", "*"}));
  EXPECT_EQ(ended.error_output, "[two words][$(touch /tmp/x)]['q'][][a;b|c][*]");
  EXPECT_EQ(ended.exit_code, 0);
  EXPECT_FALSE(ended.read_error);
}

TEST(RunSidecar, RunsInItsFolderWithTheGivenVariablesOnTopOfOurs) {
  testing::TempDir dir;
  auto request = script(R"(pwd -P >&2; printf '%s|%s|%s' "$ORVANE_A" "$HOME" "${PATH:+set}" >&2)",
                        {}, dir.path());
  // HOME is overridden while PATH is still inherited, shown by "${PATH:+set}" printing set.
  request.environment = {{"ORVANE_A", "a:b;c"}, {"HOME", "/elsewhere"}};
  char real[4096];
  // realpath resolves links in the temp path so that it matches pwd -P, which prints the physical
  // folder.
  ASSERT_NE(realpath(dir.path().c_str(), real), nullptr);
  EXPECT_EQ(run_ok(request).error_output, std::string(real) + "\na:b;c|/elsewhere|set");
}

TEST(RunSidecar, InputIsEmptyAndOutputIsDropped) {
  // A child reading its input must see the end at once rather than wait for a page.
  auto ended =
      run_ok(script(R"(echo to-stdout; if read line; then echo got >&2; else echo eof >&2; fi)"));
  // "to-stdout" is absent from error_output, and read failing at once shows that standard input is
  // at its end.
  EXPECT_EQ(ended.error_output, "eof\n");
}

TEST(RunSidecar, ExitCodesAndSignals) {
  EXPECT_EQ(run_ok(script("exit 7")).exit_code, 7);
  EXPECT_EQ(run_ok(script("exit 0")).exit_code, 0);
  // The shell kills itself with signal 9, so there is no exit code, yet the output written before
  // the signal is kept.
  auto killed = run_ok(script("echo dying >&2; kill -9 $$"));
  EXPECT_EQ(killed.exit_code, std::nullopt);
  EXPECT_EQ(killed.error_output, "dying\n");
}

TEST(RunSidecar, ALotOfErrorOutputIsCollectedWhole) {
  // More than a pipe holds, with the child exiting only after writing all of it.
  auto ended = run_ok(script("head -c 3000000 /dev/zero | tr '\\0' x >&2; exit 2"));
  EXPECT_EQ(ended.error_output, std::string(3000000, 'x'));
  EXPECT_EQ(ended.exit_code, 2);
}

TEST(RunSidecar, OurOpenDescriptorsDoNotLeakIntoTheChild) {
  // Opened without close-on-exec, as another library might.
  const int leaked = ::open("/dev/null", O_RDONLY);
  // Descriptors 0 to 2 are the standard streams, so the leaked one must lie above them for the
  // check to mean anything.
  ASSERT_GE(leaked, 3);
  auto ended = run_ok(script("[ -e /proc/self/fd/$1 ] && echo open >&2 || echo closed >&2",
                             {std::to_string(leaked)}));
  ::close(leaked);
  EXPECT_EQ(ended.error_output, "closed\n");
}

TEST(RunSidecar, StartFailuresCarryTheSystemText) {
  testing::TempDir dir;
  // Each of the three cases fails before the program runs: a missing file, a file written without
  // execute permission, and a working folder that does not exist, which also gives error 2.
  auto missing = run_sidecar({dir.at("nothing-here"), {}, "/", {}});
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.message(), "No such file or directory (os error 2)");

  const std::string not_executable = dir.write("plain", "#!/bin/sh\nexit 0\n");
  auto refused = run_sidecar({not_executable, {}, "/", {}});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.message(), "Permission denied (os error 13)");

  auto no_folder = run_sidecar(script("exit 0", {}, dir.at("no-such-folder")));
  ASSERT_FALSE(no_folder);
  EXPECT_EQ(no_folder.message(), "No such file or directory (os error 2)");
}

}  // namespace
}  // namespace orvane::shell
