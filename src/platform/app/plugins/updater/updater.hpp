// The self-updater: check the configured endpoint for a newer release, download it and verify
// its minisign signature against the configured key, then install it over the executable.
//
// Design note: the four page commands (check, download, install, download_and_install) sit
// on these calls. A download answers a VerifiedUpdate, which only a download whose signature
// verified can make, and install takes nothing else, so no unverified byte is ever installed.
// Every call blocks on the network or the disk: run it on the blocking pool.
#pragma once

#include <boost/json/object.hpp>
#include <boost/json/value.hpp>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/result.hpp"
#include "platform/app/ipc/call.hpp"
#include "platform/app/plugins/updater/update_manifest.hpp"

namespace orvane::updater {

inline constexpr const char* kNoEndpointText = "no update endpoint is configured";
inline constexpr const char* kNoPublicKeyText = "no update public key is configured";
inline constexpr const char* kCheckFailedLead = "update check failed: ";
inline constexpr const char* kDownloadFailedLead = "update download failed: ";
inline constexpr const char* kNotNewerText = "the update is not newer than the running version";

struct UpdaterOptions {
  std::vector<std::string> endpoints;  // tried in order until one answers a manifest
  std::string pubkey;                  // the configured minisign public key (base64 of its file)
  std::string current_version;         // the running program's version, "0.7.0"
  std::string target = default_update_target();
  std::string executable_path;  // the file an install replaces; empty: the running program's
  std::string ca_file;          // extra trust anchors for tests; empty: the system's store
};

// A release newer than the running version.
struct UpdateInfo {
  std::string current_version;
  std::string version;
  std::optional<std::string> date;
  std::optional<std::string> body;
  std::string download_url;
  std::string signature;
  boost::json::object raw_json;
};

// What the page receives from a check: currentVersion, version, date, body, rawJson.
boost::json::object update_metadata_json(const UpdateInfo& info);

// The newer release, or nothing when the manifest offers the running version or an older one
// (or the endpoint answers 204 No Content). Each endpoint must be HTTPS.
Result<std::optional<UpdateInfo>> check_for_update(const UpdaterOptions& options);

// Download progress, in the order the page's script expects: one Started, a Progress per
// chunk, one Finished once every byte arrived.
struct DownloadEvent {
  enum class Kind { started, progress, finished };
  Kind kind = Kind::started;
  std::optional<std::uint64_t> content_length;  // started
  std::uint64_t chunk_length = 0;               // progress
};
using DownloadListener = std::function<void(const DownloadEvent&)>;

// {"event":"Started","data":{"contentLength":n|null}}, {"event":"Progress","data":
// {"chunkLength":n}}, {"event":"Finished"}.
boost::json::value download_event_json(const DownloadEvent& event);

class VerifiedUpdate {
 public:
  const std::string& version() const { return version_; }
  const Bytes& bytes() const { return bytes_; }

 private:
  friend Result<VerifiedUpdate> download_update(const UpdaterOptions&, const UpdateInfo&,
                                                const DownloadListener&);
  VerifiedUpdate(std::string version, Bytes bytes)
      : version_(std::move(version)), bytes_(std::move(bytes)) {}
  std::string version_;
  Bytes bytes_;
};

// Downloads the package and verifies its signature and the key that made it; refuses a
// release that is not newer than the running version.
Result<VerifiedUpdate> download_update(const UpdaterOptions& options, const UpdateInfo& info,
                                       const DownloadListener& listener = {});

// Replaces the executable with the verified package. The program keeps running its old image
// until it restarts.
Result<void> install_update(const UpdaterOptions& options, const VerifiedUpdate& update);

Result<void> download_and_install(const UpdaterOptions& options, const UpdateInfo& info,
                                  const DownloadListener& listener = {});

}  // namespace orvane::updater
