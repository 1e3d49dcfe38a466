/*
 * Builds the global-shortcut plugin from unsupported_plugin, with no handler of its own.
 */
#include "platform/app/plugins/builtin_plugins.hpp"

namespace orvane {

Plugin global_shortcut_plugin() { return unsupported_plugin("global-shortcut"); }

}  // namespace orvane
