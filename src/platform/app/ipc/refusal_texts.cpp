/*
 * Fills the one "{}" of each refusal pattern with the command text or plugin name, through
 * fill_placeholder.
 */
#include "platform/app/ipc/refusal_texts.hpp"

#include "platform/app/ipc/text_pattern.hpp"

namespace orvane {

std::string command_not_found_text(std::string_view name) {
  return fill_placeholder(kCommandNotFoundPattern, name);
}

std::string not_allowed_by_acl_text(std::string_view command_key) {
  return fill_placeholder(kNotAllowedByAclPattern, command_key);
}

std::string plugin_not_found_text(std::string_view plugin) {
  return fill_placeholder(kPluginNotFoundPattern, plugin);
}

}  // namespace orvane
