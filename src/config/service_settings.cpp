/*
 * Works out the online service settings from the environment or from service.json, and turns the
 * accepted ones into the boot record's service value. service_settings_from takes the three
 * trimmed variables as soon as any one of them is set, and otherwise parses the file text through
 * from_file. Both routes end in checked, which requires the address and the key and validates the
 * two addresses. read_service_settings supplies the real environment and file and logs the problem
 * text, and service_boot_value serializes what was accepted.
 */
#include "config/service_settings.hpp"

#include <strings.h>

#include <boost/json.hpp>
#include <cstdlib>

#include "common/parsed_uri.hpp"
#include "common/utf8.hpp"
#include "platform/app/ipc/text_pattern.hpp"
#include "platform/os/files.hpp"

namespace orvane::config {

namespace {

// The keys of service.json, which are also the boot record's.
constexpr const char* kServiceUrlKey = "serviceUrl";
constexpr const char* kPublishableKeyKey = "publishableKey";
constexpr const char* kWebsiteOriginKey = "websiteOrigin";

// Pairs a value with the name its messages use: a variable name for the environment, a JSON key
// for the file.
struct NamedValue {
  const char* name;
  std::optional<std::string> value;  // nullopt, or a non-empty trimmed text
};

// Whitespace only counts as unset, so a blank variable behaves like a missing one. "  x \n"
// becomes "x".
std::optional<std::string> trimmed(std::optional<std::string> text) {
  if (!text) return std::nullopt;
  const auto first = text->find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return std::nullopt;
  const auto last = text->find_last_not_of(" \t\r\n");
  return text->substr(first, last - first + 1);
}

// An absolute http or https address with a host, and nothing a page would have to hide.
bool is_plain_web_address(const std::string& text) {
  // Text that is not UTF-8 is refused before the URI parser sees it.
  if (!is_valid_utf8(text)) return false;
  ParsedUri parsed;
  const char* error_position = nullptr;
  if (uriParseSingleUriExA(parsed.get(), text.data(), text.data() + text.size(), &error_position) !=
      URI_SUCCESS) {
    return false;
  }
  const UriUriA& uri = *parsed.get();
  const std::string_view scheme = range_text(uri.scheme);
  const bool web = (scheme.size() == 4 && strncasecmp(scheme.data(), "http", 4) == 0) ||
                   (scheme.size() == 5 && strncasecmp(scheme.data(), "https", 5) == 0);
  if (!web || range_text(uri.hostText).empty()) return false;
  return !range_present(uri.userInfo) && !range_present(uri.query) && !range_present(uri.fragment);
}

ServiceSettingsOutcome checked(const NamedValue& url, const NamedValue& key,
                               const NamedValue& origin) {
  // The address is checked before the key, so when both are missing the message names only the
  // address.
  for (const auto* part : {&url, &key}) {
    if (!part->value) return {std::nullopt, fill_placeholder(kSettingMissingPattern, part->name)};
  }
  // The origin is optional and is checked only when present; the key is never checked as an
  // address.
  for (const auto* part : {&url, &origin}) {
    if (part->value && !is_plain_web_address(*part->value))
      return {std::nullopt, fill_placeholder(kSettingNotWebAddressPattern, part->name)};
  }
  // An absent origin becomes "", which service_boot_value leaves out of the record.
  return {ServiceSettings{*url.value, *key.value, origin.value.value_or("")}, ""};
}

ServiceSettingsOutcome from_file(const std::string& text) {
  boost::system::error_code error;
  const boost::json::value value =
      is_valid_utf8(text) ? boost::json::parse(text, error) : boost::json::value();
  if (error || !value.is_object()) return {std::nullopt, kSettingsFileMalformedText};
  const auto& object = value.get_object();
  auto text_of = [&](const char* name) -> Result<std::optional<std::string>> {
    const auto* found = object.if_contains(name);
    // An absent or null key is unset, but a number or any other non-string makes the whole file
    // malformed.
    if (found == nullptr || found->is_null()) return std::optional<std::string>();
    if (!found->is_string()) return CommandError(kSettingsFileMalformedText);
    return trimmed(std::string(found->get_string()));
  };
  auto url = text_of(kServiceUrlKey);
  auto key = text_of(kPublishableKeyKey);
  auto origin = text_of(kWebsiteOriginKey);
  for (const auto* part : {&url, &key, &origin}) {
    // The keys are checked in the order address, key, origin, and the first malformed one ends the
    // reading.
    if (!*part) return {std::nullopt, part->message()};
  }
  // An empty object (or one of nulls) is a file that sets nothing.
  if (!*url && !*key && !*origin) return {};
  // The file's values are checked under their JSON keys, so a message says "serviceUrl is missing"
  // rather than naming a variable.
  return checked({kServiceUrlKey, *url}, {kPublishableKeyKey, *key}, {kWebsiteOriginKey, *origin});
}

}  // namespace

ServiceSettingsOutcome service_settings_from(const EnvironmentLookup& environment,
                                             const std::optional<std::string>& file_text) {
  const NamedValue url{kServiceUrlVariable, trimmed(environment(kServiceUrlVariable))};
  const NamedValue key{kPublishableKeyVariable, trimmed(environment(kPublishableKeyVariable))};
  const NamedValue origin{kWebsiteOriginVariable, trimmed(environment(kWebsiteOriginVariable))};
  // If only ORVANE_WEBSITE_ORIGIN is set, the result is "ORVANE_SERVICE_URL is missing", even when
  // service.json holds a complete set.
  if (url.value || key.value || origin.value) return checked(url, key, origin);
  if (file_text) return from_file(*file_text);
  return {};
}

std::optional<ServiceSettings> read_service_settings(const Result<std::string>& config_folder,
                                                     std::FILE* log) {
  std::optional<std::string> file_text;
  if (config_folder) {
    auto text = os::read_regular_file(*config_folder + "/" + kServiceSettingsFileName);
    // A file that cannot be read leaves file_text empty and is treated as no file.
    if (text) file_text = std::move(*text);
  }
  auto outcome = service_settings_from(
      [](std::string_view name) -> std::optional<std::string> {
        const char* value = std::getenv(std::string(name).c_str());
        return value == nullptr ? std::nullopt : std::optional<std::string>(value);
      },
      file_text);
  // An outcome with no settings and no problem writes nothing.
  if (!outcome.problem.empty()) {
    std::fprintf(log, "%s%s\n", kServiceSettingsUnusedLead, outcome.problem.c_str());
    std::fflush(log);
  }
  return std::move(outcome.settings);
}

boost::json::value service_boot_value(const std::optional<ServiceSettings>& settings) {
  // No settings gives JSON null rather than an empty object.
  if (!settings) return nullptr;
  boost::json::object service;
  service[kServiceUrlKey] = settings->service_url;
  service[kPublishableKeyKey] = settings->publishable_key;
  if (!settings->website_origin.empty()) service[kWebsiteOriginKey] = settings->website_origin;
  return service;
}

}  // namespace orvane::config
