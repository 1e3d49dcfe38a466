// The plugins the application registers, by name. Their commands arrive through the
// plugin mechanism; each answers kNotSupportedText until its platform work exists.
#pragma once

#include "platform/app/plugin.hpp"

namespace orvane {

inline constexpr const char* kUpdaterSettingsText =
    "the updater needs one https endpoint and a public key in its settings";

Plugin dialog_plugin();
Plugin shell_plugin();
Plugin global_shortcut_plugin();  // no shortcut and no handler
Plugin notification_plugin();
Plugin process_plugin();
// Its settings ({"endpoints": [url], "pubkey": text}) are checked when the application is built.
Plugin updater_plugin();

}  // namespace orvane
