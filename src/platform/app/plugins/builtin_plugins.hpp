// The plugins the application registers, by name, in the order start-up registers them.
//
// Design note: the portable half of each plugin lives here: it reads the page's arguments,
// shapes the answers and keeps the state between calls. What only a desktop can do (show a
// dialog or a notification, launch a handler) it asks of the services the backend installs
// as application state (DialogService, NotificationService, UrlOpener, Restarter); a command whose
// service is missing, and every command that no page uses, answers kNotSupportedText.
#pragma once

#include <string>

#include "common/result.hpp"
#include "platform/app/plugins/plugin.hpp"

namespace orvane {

inline constexpr const char* kUpdaterSettingsText =
    "the updater needs one https endpoint and a public key in its settings";
inline constexpr const char* kShellExecuteRefusedText = "programs cannot be started from a page";
inline constexpr const char* kUnknownUpdateText = "no such update: check for updates first";
inline constexpr const char* kUpdateNotDownloadedText =
    "the update has not been downloaded: download it first";
inline constexpr const char* kUpdateBusyText =
    "the update is already being downloaded or installed";

// message {message, title?, kind?, buttons?} answering the pressed button; open and save.
Plugin dialog_plugin();
// open {path}: an http, https, mailto or tel address to the system's handler. execute refuses
// every call: no page starts a program (conversions go through convert_to).
Plugin shell_plugin();
Plugin global_shortcut_plugin();  // no shortcut and no handler
// notify {options: {title, body?}}; is_permission_granted, request_permission and
// permission_state, which report the permission as granted.
Plugin notification_plugin();
// restart: this executable again, with the same arguments, through the Restarter the
// backend installs (process_restart.hpp).
Plugin process_plugin();

// What tests change of the updater: extra trust anchors and the executable an install replaces.
struct UpdaterPluginOverrides {
  std::string ca_file;
  std::string executable_path;
};
// check answers null or {rid, currentVersion, version, date, body, rawJson}; download {rid,
// onEvent?}, install {rid} and download_and_install {rid, onEvent?} answer null. With onEvent,
// the download's progress goes to the calling window as that event, its payload
// {"event":"Started","data":{"contentLength":n|null}}, {"event":"Progress","data":
// {"chunkLength":n}} or {"event":"Finished"}. Its settings ({"endpoints": [url], "pubkey":
// text}) are checked when the application is built.
Plugin updater_plugin(UpdaterPluginOverrides overrides = {});

}  // namespace orvane
