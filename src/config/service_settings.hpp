// Where the pages find the online service: its address, its publishable client key and the
// website origin that serves the web API. Taken from the environment (all three variables
// together), else from service.json in the application's configuration folder; without either
// the application runs without the cloud. The pages get the settings through the boot record.
//
// Design note: the two sources are never mixed, so a half-set environment is reported as such
// rather than quietly completed from an older file. A value that is not an http(s) address
// turns the cloud off with one log line that names the setting and never its value, since an
// address may carry credentials and the key is the deployment's.
#pragma once

#include <boost/json/value.hpp>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.hpp"

namespace orvane::config {

inline constexpr const char* kServiceUrlVariable = "ORVANE_SERVICE_URL";
inline constexpr const char* kPublishableKeyVariable = "ORVANE_PUBLISHABLE_KEY";
inline constexpr const char* kWebsiteOriginVariable = "ORVANE_WEBSITE_ORIGIN";
inline constexpr const char* kServiceSettingsFileName = "service.json";

// The log line's lead; the problem follows it.
inline constexpr const char* kServiceSettingsUnusedLead =
    "online service settings not used, the cloud stays off: ";
// "{}" is the setting's name (a variable or a key of service.json).
inline constexpr const char* kSettingMissingPattern = "{} is missing";
inline constexpr const char* kSettingNotWebAddressPattern =
    "{} is not an http or https address without credentials, query or fragment";
inline constexpr const char* kSettingsFileMalformedText =
    "service.json is not a JSON object whose settings are text";

struct ServiceSettings {
  std::string service_url;
  std::string publishable_key;
  std::string website_origin;
};

// No settings (both empty) is the cloud off without a word; a problem is the cloud off too.
struct ServiceSettingsOutcome {
  std::optional<ServiceSettings> settings;
  std::string problem;  // empty when nothing is wrong
};

// A variable's value, or nullopt when it is not set.
using EnvironmentLookup = std::function<std::optional<std::string>(std::string_view name)>;

// The reading rules: the environment when any of the three variables is set, else the file's
// text (nullopt: there is no file).
ServiceSettingsOutcome service_settings_from(const EnvironmentLookup& environment,
                                             const std::optional<std::string>& file_text);

// Reads the process environment and service.json in `config_folder` (an unusable folder counts
// as no file), and writes the log line of a problem to `log`.
std::optional<ServiceSettings> read_service_settings(const Result<std::string>& config_folder,
                                                     std::FILE* log);

// The boot record's `service`: {serviceUrl, publishableKey, websiteOrigin}, or null.
boost::json::value service_boot_value(const std::optional<ServiceSettings>& settings);

}  // namespace orvane::config
