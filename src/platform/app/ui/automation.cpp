/*
 * Finds the automation flag among the arguments by exact, case-sensitive comparison, and unsets
 * both inspector variables from the process environment.
 */
#include "platform/app/ui/automation.hpp"

#include <algorithm>
#include <cstdlib>

namespace orvane {

bool automation_requested(std::span<const std::string> arguments) {
  return std::ranges::any_of(
      arguments, [](const std::string& argument) { return argument == kAutomationFlag; });
}

void remove_inspector_variables() {
  for (const char* name : kInspectorVariables) ::unsetenv(name);
}

}  // namespace orvane
