/*
 * Turns the update endpoint's JSON answer into an UpdateRelease for one target.
 * parse_update_manifest reads version, notes and pub_date from the top level. It takes url and
 * signature from the "platforms" entry named by target, or from the top level when there is no
 * "platforms" key. The string helpers treat a non-string value as missing.
 */
#include "platform/app/plugins/updater/update_manifest.hpp"

#include <boost/json/parse.hpp>

namespace orvane::updater {

namespace {

std::optional<std::string> optional_string(const boost::json::object& object,
                                           std::string_view key) {
  const auto* value = object.if_contains(key);
  // A key holding a number or null reads as absent, so "notes": null gives nullopt rather than an
  // error.
  if (value == nullptr || !value->is_string()) return std::nullopt;
  return std::string(value->get_string());
}

Result<std::string> required_string(const boost::json::object& object, std::string_view key) {
  auto value = optional_string(object, key);
  // An empty string counts as missing: "version": "" fails with missing "version".
  if (!value || value->empty())
    return fail_with(kInvalidManifestLead, "missing \"" + std::string(key) + "\"");
  return std::move(*value);
}

}  // namespace

std::string default_update_target() {
#if defined(__x86_64__)
  const char* arch = "x86_64";
#elif defined(__aarch64__)
  const char* arch = "aarch64";
#elif defined(__arm__)
  const char* arch = "armv7";
#elif defined(__i386__)
  const char* arch = "i686";
#else
  const char* arch = "unknown";
#endif
  return std::string("linux-") + arch;
}

Result<UpdateRelease> parse_update_manifest(std::string_view json, std::string_view target) {
  boost::system::error_code error;
  boost::json::value parsed = boost::json::parse(json, error);
  if (error) return fail_with(kInvalidManifestLead, error.message());
  if (!parsed.is_object()) return fail_with(kInvalidManifestLead, "not a JSON object");
  const boost::json::object& manifest = parsed.get_object();

  UpdateRelease release;
  auto version = required_string(manifest, "version");
  if (!version) return version.error();
  auto semantic = parse_semantic_version(*version);
  // The version parser's message already carries its own lead and the text, and the manifest lead
  // is put in front of it.
  if (!semantic) return fail_with(kInvalidManifestLead, semantic.message());
  // The version string is kept as written (for example "v0.8.0") next to its parsed form.
  release.version = std::move(*version);
  release.semantic_version = std::move(*semantic);
  release.notes = optional_string(manifest, "notes");
  release.pub_date = optional_string(manifest, "pub_date");

  const boost::json::object* entry = &manifest;
  // Once "platforms" is present, any top-level url is ignored. A missing or non-object entry fails
  // with the target name, as in "the update manifest has no entry for linux-aarch64".
  if (const auto* platforms = manifest.if_contains("platforms")) {
    if (!platforms->is_object())
      return fail_with(kInvalidManifestLead, "\"platforms\" is not an object");
    const auto* for_target = platforms->get_object().if_contains(target);
    if (for_target == nullptr || !for_target->is_object())
      return fail_with(kNoPlatformEntryLead, target);
    entry = &for_target->get_object();
  } else if (!manifest.contains("url")) {
    return fail_with(kNoPlatformEntryLead, target);
  }
  auto url = required_string(*entry, "url");
  if (!url) return url.error();
  auto signature = required_string(*entry, "signature");
  if (!signature) return signature.error();
  release.url = std::move(*url);
  release.signature = std::move(*signature);
  // raw copies the whole manifest, including the entries for other platforms.
  release.raw = manifest;
  return release;
}

}  // namespace orvane::updater
