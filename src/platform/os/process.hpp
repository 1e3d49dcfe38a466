// Running an outside program: an argument list (never a shell), its output collected, an
// optional time limit, and the inherited environment with named changes.
//
// Design note: standard output and standard error are two pipes read together with poll,
// so a child that fills one while we wait on the other cannot stall. The child runs in its
// own process group, and the time limit ends the whole group: a program that started
// helpers of its own cannot keep the pipes open past the limit.
#pragma once

#include <chrono>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "common/result.hpp"

namespace orvane::os {

// One change to the inherited environment: set name to value, or remove name (no value).
struct EnvChange {
  std::string name;
  std::optional<std::string> value;
};

// "NAME=value" entries of base (a null-terminated array like environ) with the changes
// applied in order. A changed name keeps its place; a new one goes at the end.
std::vector<std::string> build_environment(const char* const* base,
                                           std::span<const EnvChange> changes);

struct ProcessSpec {
  // Looked up on this process's program search path unless it holds a '/'.
  std::string program;
  std::vector<std::string> arguments;                   // after the program's own name
  std::vector<EnvChange> environment;                   // changes to this process's environment
  std::string working_dir;                              // empty: this process's working folder
  std::optional<std::chrono::milliseconds> time_limit;  // none: wait as long as it runs
};

struct ProcessOutput {
  std::optional<int> exit_code;  // none when a signal ended it (also at the time limit)
  int signal = 0;                // the signal that ended it, or 0
  bool timed_out = false;        // the time limit ended it
  std::string out;
  std::string err;

  bool succeeded() const { return exit_code.has_value() && *exit_code == 0; }
};

// Starts the program with standard input empty, waits for it to end and collects both
// output streams. Fails only when it cannot be started or waited for; a program that runs
// and fails is a ProcessOutput with its exit code. The failure is the system's text alone;
// callers put their own lead in front.
Result<ProcessOutput> run_process(const ProcessSpec& launch);

}  // namespace orvane::os
