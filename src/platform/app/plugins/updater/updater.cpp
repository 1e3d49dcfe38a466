/*
 * Runs the updater flow: finding a newer release, downloading and verifying it, and replacing the
 * executable. check_for_update fetches each endpoint's manifest with fetch_manifest and compares
 * versions with is_newer. download_update parses the key and signature and checks the version
 * before any transfer, streams the body with progress events, and builds a VerifiedUpdate only
 * after verify_minisign succeeds. install_update checks the version again and writes the bytes to
 * the configured or running executable path.
 */
#include "platform/app/plugins/updater/updater.hpp"

#include "platform/app/plugins/updater/executable_install.hpp"
#include "platform/app/plugins/updater/https_client.hpp"
#include "platform/app/plugins/updater/minisign.hpp"

namespace orvane::updater {

namespace {

// Whether the offered version is strictly newer than the running one.
Result<bool> is_newer(const std::string& offered, const std::string& running) {
  // It fails if either string is not a valid semantic version, so a running version such as "dev"
  // makes every check, download and install fail.
  auto offered_version = parse_semantic_version(offered);
  if (!offered_version) return offered_version.error();
  auto running_version = parse_semantic_version(running);
  if (!running_version) return running_version.error();
  // Newer means strictly greater, so versions that differ only in build metadata ("1.0.0+a" and
  // "1.0.0+b") are not newer.
  return compare_versions(*offered_version, *running_version) > 0;
}

HttpsOptions http_options_for(const UpdaterOptions& options, std::string accept) {
  HttpsOptions http;
  http.ca_file = options.ca_file;
  // With current version "0.7.0", the agent sent is "orvane-updater/0.7.0".
  http.user_agent = "orvane-updater/" + options.current_version;
  http.accept = std::move(accept);
  return http;
}

// One endpoint's answer: a release, "nothing offered" (204), or a failure.
Result<std::optional<UpdateRelease>> fetch_manifest(const UpdaterOptions& options,
                                                    const std::string& endpoint) {
  auto response = https_get(endpoint, http_options_for(options, "application/json"));
  if (!response) return response.error();
  // 204 is tested before the 2xx range, so it means "nothing offered" rather than going to the
  // manifest parser with an empty body.
  if (response->status == 204) return std::optional<UpdateRelease>();
  if (response->status < 200 || response->status >= 300)
    return fail(kHttpStatusLead + std::to_string(response->status));
  // The view points into response's body and is only used while response is alive.
  const std::string_view text(reinterpret_cast<const char*>(response->body.data()),
                              response->body.size());
  auto release = parse_update_manifest(text, options.target);
  if (!release) return release.error();
  return std::optional<UpdateRelease>(std::move(*release));
}

}  // namespace

boost::json::object update_metadata_json(const UpdateInfo& info) {
  boost::json::object object;
  object["currentVersion"] = info.current_version;
  object["version"] = info.version;
  // A missing date or notes becomes JSON null rather than being left out, so the page always gets
  // every key.
  object["date"] = info.date ? boost::json::value(*info.date) : boost::json::value(nullptr);
  object["body"] = info.body ? boost::json::value(*info.body) : boost::json::value(nullptr);
  object["rawJson"] = info.raw_json;
  return object;
}

Result<std::optional<UpdateInfo>> check_for_update(const UpdaterOptions& options) {
  if (options.endpoints.empty()) return fail(kNoEndpointText);
  // Refuse a plain-HTTP endpoint outright, even one listed after a working HTTPS one.
  for (const std::string& endpoint : options.endpoints)
    if (!is_https_url(endpoint)) return fail_with(kCheckFailedLead, kNotHttpsLead + endpoint);

  std::string last_error;
  // Only fetch failures (transport, HTTP status or manifest) move on to the next endpoint. The
  // first endpoint that answers 204 or a valid manifest decides the result, even when a later
  // endpoint offers a newer release.
  for (const std::string& endpoint : options.endpoints) {
    auto fetched = fetch_manifest(options, endpoint);
    if (!fetched) {
      last_error = fetched.message();
      continue;
    }
    if (!*fetched) return std::optional<UpdateInfo>();
    UpdateRelease& release = **fetched;
    auto newer = is_newer(release.version, options.current_version);
    // A version that cannot be compared ends the loop at once, without trying the remaining
    // endpoints.
    if (!newer) return fail_with(kCheckFailedLead, newer.message());
    if (!*newer) return std::optional<UpdateInfo>();
    return std::optional<UpdateInfo>(UpdateInfo{options.current_version, release.version,
                                                release.pub_date, release.notes, release.url,
                                                release.signature, std::move(release.raw)});
  }
  // This is reached only when every endpoint failed; only the last endpoint's message is reported.
  return fail_with(kCheckFailedLead, last_error);
}

boost::json::value download_event_json(const DownloadEvent& event) {
  boost::json::object object;
  // A finished event carries no "data" member.
  switch (event.kind) {
    case DownloadEvent::Kind::started: {
      object["event"] = "Started";
      boost::json::object data;
      data["contentLength"] = event.content_length ? boost::json::value(*event.content_length)
                                                   : boost::json::value(nullptr);
      object["data"] = std::move(data);
      break;
    }
    case DownloadEvent::Kind::progress:
      object["event"] = "Progress";
      object["data"] = boost::json::object{{"chunkLength", event.chunk_length}};
      break;
    case DownloadEvent::Kind::finished:
      object["event"] = "Finished";
      break;
  }
  return object;
}

Result<VerifiedUpdate> download_update(const UpdaterOptions& options, const UpdateInfo& info,
                                       const DownloadListener& listener) {
  // Everything up to the version check runs before any network traffic, so a bad key, a bad
  // signature or an old version costs no download.
  if (options.pubkey.empty()) return fail(kNoPublicKeyText);
  auto key = parse_minisign_public_key(options.pubkey);
  if (!key) return key.error();
  auto signature = parse_minisign_signature(info.signature);
  if (!signature) return signature.error();
  auto newer = is_newer(info.version, options.current_version);
  if (!newer) return fail_with(kDownloadFailedLead, newer.message());
  if (!*newer) return fail(kNotNewerText);

  BodyListener body;
  // Without a listener, body keeps no callbacks and no events are sent.
  if (listener) {
    body.on_start = [&](std::optional<std::uint64_t> length) {
      listener({DownloadEvent::Kind::started, length, 0});
    };
    body.on_chunk = [&](std::span<const std::uint8_t> chunk) {
      listener({DownloadEvent::Kind::progress, std::nullopt, chunk.size()});
    };
  }
  auto response = https_get(info.download_url, http_options_for(options, ""), body);
  if (!response) return fail_with(kDownloadFailedLead, response.message());
  if (response->status < 200 || response->status >= 300)
    return fail_with(kDownloadFailedLead, kHttpStatusLead + std::to_string(response->status));
  // Finished is sent after a 2xx response but before verification, so the page can receive
  // Finished and then a signature failure.
  if (listener) listener({DownloadEvent::Kind::finished, std::nullopt, 0});

  // VerifiedUpdate's constructor is private and only download_update is its friend. This line is
  // the one place here where bytes become a VerifiedUpdate, and only after verification succeeds.
  auto verified = verify_minisign(*key, *signature, response->body);
  if (!verified) return verified.error();
  return VerifiedUpdate(info.version, std::move(response->body));
}

Result<void> install_update(const UpdaterOptions& options, const VerifiedUpdate& update) {
  // A verified package of an older release is still a downgrade.
  auto newer = is_newer(update.version(), options.current_version);
  if (!newer) return fail_with(kInstallFailedLead, newer.message());
  if (!*newer) return fail(kNotNewerText);
  std::string target = options.executable_path;
  // An empty executable_path falls back to the running executable's path, and that lookup's error
  // is returned as is.
  if (target.empty()) {
    auto running = running_executable_path();
    if (!running) return running.error();
    target = std::move(*running);
  }
  return replace_executable(target, update.bytes());
}

Result<void> download_and_install(const UpdaterOptions& options, const UpdateInfo& info,
                                  const DownloadListener& listener) {
  // The verified bytes live only in this local, so a failed install discards them and a retry must
  // download again.
  auto update = download_update(options, info, listener);
  if (!update) return update.error();
  return install_update(options, *update);
}

}  // namespace orvane::updater
