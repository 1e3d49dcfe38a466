// The update manifest the endpoint answers:
//   {"version": "0.8.0", "notes": "...", "pub_date": "2026-01-02T03:04:05Z",
//    "platforms": {"linux-x86_64": {"url": "https://...", "signature": "<base64 .minisig>"}}}
// A server that already picked the platform may put "url" and "signature" at the top level.
#pragma once

#include <boost/json/object.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.hpp"
#include "platform/app/plugins/updater/semantic_version.hpp"

namespace orvane::updater {

inline constexpr const char* kInvalidManifestLead = "invalid update manifest: ";
inline constexpr const char* kNoPlatformEntryLead = "the update manifest has no entry for ";

// What one manifest offers this platform.
struct UpdateRelease {
  std::string version;  // as written in the manifest
  SemanticVersion semantic_version;
  std::optional<std::string> notes;
  std::optional<std::string> pub_date;
  std::string url;
  std::string signature;
  boost::json::object raw;  // the whole manifest, for the page
};

// The target names this build's platform in a manifest: "linux-x86_64", "linux-aarch64".
std::string default_update_target();

Result<UpdateRelease> parse_update_manifest(std::string_view json, std::string_view target);

}  // namespace orvane::updater
