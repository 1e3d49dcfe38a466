// Running one of the programs shipped beside the executable (the sidecars) and waiting for
// it to end.
//
// The program is started from an argument list, never through a shell, in its own working
// folder, with the inherited environment plus the variables given. Standard input and
// output are /dev/null; standard error is collected. Nothing stops the program: the wait
// lasts until it ends.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/result.hpp"

namespace orvane::shell {

struct SidecarRequest {
  std::string program;                 // path of the executable
  std::vector<std::string> arguments;  // after the program's own name
  std::string working_folder;
  std::vector<std::pair<std::string, std::string>> environment;  // set on top of ours
};

struct SidecarEnded {
  std::optional<int> exit_code;           // nullopt when a signal ended it
  std::string error_output;               // standard error, bytes as written
  std::optional<std::string> read_error;  // reading standard error failed: the system text
};

// Runs the program to its end. Fails with the system's text when it cannot be started.
Result<SidecarEnded> run_sidecar(const SidecarRequest& request);

}  // namespace orvane::shell
