// Restarting the application: the same executable file, started again with the same
// arguments and environment, in place of this process.
//
// Design note: the executable's path is read once, before any page can run, because an
// installed update renames a new file over it; the kernel's link to the running image then
// names the old, deleted file, and restarting must start the new one.
#pragma once

#include <string>
#include <vector>

#include "common/result.hpp"

namespace orvane {

inline constexpr const char* kRestartFailedLead = "restart failed: ";

// The file this program was started from, resolved on the first call.
const Result<std::string>& startup_executable_path();

// The arguments the process was started with, its own name first.
std::vector<std::string> process_arguments();

// Replaces this process with program run with these arguments (the first is its own name):
// the environment is kept, every descriptor but the standard three is closed, and the signal
// mask is cleared. Returns only on failure.
Result<void> replace_process(const std::string& program, const std::vector<std::string>& arguments);

// replace_process with the startup executable and this process's own arguments.
Result<void> restart_process();

// The restart the process plugin asks of the application's state. A real application's
// backend installs this one; without one installed (tests), restart is not supported.
class Restarter {
 public:
  virtual ~Restarter() = default;
  // Returns only when it failed.
  virtual Result<void> restart() { return restart_process(); }
};

}  // namespace orvane
