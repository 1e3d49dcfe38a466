// The developer tool, run as a process the way scripts and benchmarks use it.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>

#include "support/temp_dir.hpp"

namespace orvane {
namespace {

// Holds the exit code and the combined stdout and stderr of one tool run.
struct Run {
  int status;
  std::string out;
};

// Single quotes stop the shell from touching the JSON's double quotes and spaces; a quote inside
// the text is closed, escaped and reopened.
std::string quote(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

Run run(const std::string& args) {
  // args goes to the shell exactly as written, so callers quote any JSON themselves.
  const std::string command = std::string(ORVANE_INVOKE_PATH) + " " + args + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  std::string out;
  std::array<char, 4096> buffer{};
  while (std::size_t got = fread(buffer.data(), 1, buffer.size(), pipe))
    out.append(buffer.data(), got);
  const int status = pclose(pipe);
  return {WEXITSTATUS(status), out};
}

TEST(OrvaneInvoke, AnswersANoteAndErrorsWithExitOne) {
  testing::TempDir dir;
  dir.write("a.md", "hello");
  // Reading a note answers JSON that contains the note's markdown text.
  auto ok = run("vault_read " + quote(R"({"vault":")" + dir.path() + R"(","path":"a.md"})"));
  EXPECT_EQ(ok.status, 0);
  EXPECT_NE(ok.out.find(R"("markdown":"hello")"), std::string::npos) << ok.out;

  // vault_read_bytes writes the raw file to stdout, with no JSON quoting and no trailing newline.
  auto bytes =
      run("vault_read_bytes " + quote(R"({"vault":")" + dir.path() + R"(","path":"a.md"})"));
  EXPECT_EQ(bytes.status, 0);
  EXPECT_EQ(bytes.out, "hello");

  auto missing = run("vault_read " + quote(R"({"vault":")" + dir.path() + R"(","path":"b.md"})"));
  // A failed command prints its error on one line and exits with 1.
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.out, "read failed: No such file or directory (os error 2)\n");

  // An unknown command also exits with 1 and prints a not-found line.
  auto unknown = run("no_such_command '{}'");
  EXPECT_EQ(unknown.status, 1);
  EXPECT_EQ(unknown.out, "Command no_such_command not found\n");
}

}  // namespace
}  // namespace orvane
