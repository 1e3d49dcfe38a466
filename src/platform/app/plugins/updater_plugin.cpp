// The updater plugin: the page's four commands over the updater core.
//
// Design note: a check keeps the release it found under a fresh id (rid) and answers that id
// with the release's details; the page names the id to download and install it, so the page
// never hands the native side an address to fetch. A download keeps only bytes whose
// signature verified. Every command blocks on the network or the disk, so it runs on the
// blocking pool and answers from there.
#include <boost/asio/post.hpp>
#include <boost/json.hpp>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

#include "platform/app/app_handle.hpp"
#include "platform/app/ipc/runtime.hpp"
#include "platform/app/plugins/builtin_plugins.hpp"
#include "platform/app/plugins/plugin_args.hpp"
#include "platform/app/plugins/process_restart.hpp"
#include "platform/app/plugins/updater/updater.hpp"

namespace orvane {

namespace {

namespace json = boost::json;

struct UpdateEntry {
  updater::UpdateInfo info;
  std::optional<updater::VerifiedUpdate> verified;
  bool busy = false;
};

class UpdaterState {
 public:
  explicit UpdaterState(UpdaterPluginOverrides overrides) : overrides_(std::move(overrides)) {}

  Result<void> configure(AppHandle& app, const json::value& settings) {
    const auto* object = settings.if_object();
    if (object == nullptr) return fail(kUpdaterSettingsText);
    const auto* endpoints = object->if_contains("endpoints");
    const auto* pubkey = object->if_contains("pubkey");
    if (endpoints == nullptr || !endpoints->is_array() || endpoints->get_array().empty() ||
        pubkey == nullptr || !pubkey->is_string() || pubkey->get_string().empty()) {
      return fail(kUpdaterSettingsText);
    }
    updater::UpdaterOptions options;
    for (const auto& endpoint : endpoints->get_array()) {
      if (!endpoint.is_string() || !endpoint.get_string().starts_with("https://")) {
        return fail(kUpdaterSettingsText);
      }
      options.endpoints.emplace_back(endpoint.get_string());
    }
    options.pubkey = std::string(pubkey->get_string());
    options.current_version = app.version();
    options.ca_file = overrides_.ca_file;
    // The file the program was started from, not whatever the running image's link names
    // after an earlier install renamed a new file over it.
    options.executable_path = overrides_.executable_path;
    if (options.executable_path.empty()) {
      if (const auto& path = startup_executable_path()) options.executable_path = *path;
    }
    std::lock_guard lock(mutex_);
    options_ = std::move(options);
    return {};
  }

  updater::UpdaterOptions options() const {
    std::lock_guard lock(mutex_);
    return options_;
  }

  std::uint64_t keep(updater::UpdateInfo info) {
    std::lock_guard lock(mutex_);
    const std::uint64_t rid = next_rid_++;
    entries_.emplace(rid, UpdateEntry{std::move(info), std::nullopt, false});
    return rid;
  }

  // Marks the entry busy and hands out what a job needs: the release, and its verified
  // bytes when it was downloaded (taken out until the job gives them back).
  struct Taken {
    updater::UpdateInfo info;
    std::optional<updater::VerifiedUpdate> verified;
  };
  Result<Taken> take(std::uint64_t rid, bool needs_download) {
    std::lock_guard lock(mutex_);
    auto found = entries_.find(rid);
    if (found == entries_.end()) return fail(kUnknownUpdateText);
    UpdateEntry& entry = found->second;
    if (entry.busy) return fail(kUpdateBusyText);
    if (needs_download && !entry.verified) return fail(kUpdateNotDownloadedText);
    entry.busy = true;
    Taken taken{entry.info, std::move(entry.verified)};
    entry.verified.reset();
    return taken;
  }

  // Ends a job: keeps the verified bytes for a later install, or forgets the update once it
  // is installed.
  void give_back(std::uint64_t rid, std::optional<updater::VerifiedUpdate> verified,
                 bool installed) {
    std::lock_guard lock(mutex_);
    auto found = entries_.find(rid);
    if (found == entries_.end()) return;
    if (installed) {
      entries_.erase(found);
      return;
    }
    found->second.busy = false;
    if (verified) found->second.verified = std::move(verified);
  }

 private:
  UpdaterPluginOverrides overrides_;
  mutable std::mutex mutex_;
  updater::UpdaterOptions options_;
  std::uint64_t next_rid_ = 1;
  std::map<std::uint64_t, UpdateEntry> entries_;
};

// Runs the job on the blocking pool; it answers through the responder it was given.
template <typename Job>
void on_blocking_pool(Job job) {
  boost::asio::post(runtime::blocking_pool(), std::move(job));
}

void check(Call& call, const std::shared_ptr<UpdaterState>& state) {
  auto job = [state, responder = std::move(call.responder)]() mutable {
    auto found = updater::check_for_update(state->options());
    if (!found) return responder.answer(found.error());
    if (!*found) return responder.answer(json::value(nullptr));
    json::object answer;
    const json::object metadata = updater::update_metadata_json(**found);
    answer["rid"] = state->keep(std::move(**found));
    for (const auto& [key, value] : metadata) answer[key] = value;
    responder.answer(json::value(std::move(answer)));
  };
  on_blocking_pool(std::move(job));
}

// download, install and download_and_install.
void transfer(Call& call, const std::shared_ptr<UpdaterState>& state) {
  const PluginArgs args(call);
  auto rid = args.u64("rid");
  if (!rid) return call.responder.answer(rid.error());
  const bool download = call.name != "install";
  const bool install = call.name != "download";
  std::optional<std::string> progress_event;
  if (download) {
    auto event = args.optional_string("onEvent");
    if (!event) return call.responder.answer(event.error());
    progress_event = std::move(*event);
  }
  auto taken = state->take(*rid, !download);
  if (!taken) return call.responder.answer(taken.error());

  auto job = [state, rid = *rid, download, install, progress_event, app = call.app,
              label = call.window_label, taken = std::move(*taken),
              responder = std::move(call.responder)]() mutable {
    const updater::UpdaterOptions options = state->options();
    std::optional<updater::VerifiedUpdate> verified = std::move(taken.verified);
    if (download) {
      updater::DownloadListener listener;
      if (progress_event) {
        listener = [&](const updater::DownloadEvent& event) {
          app->emit_to(label, *progress_event, updater::download_event_json(event));
        };
      }
      auto fetched = updater::download_update(options, taken.info, listener);
      if (!fetched) {
        state->give_back(rid, std::nullopt, false);
        return responder.answer(fetched.error());
      }
      verified = std::move(*fetched);
    }
    if (!install) {
      state->give_back(rid, std::move(verified), false);
      return responder.answer(json::value(nullptr));
    }
    auto installed = updater::install_update(options, *verified);
    if (!installed) {
      state->give_back(rid, std::move(verified), false);
      return responder.answer(installed.error());
    }
    state->give_back(rid, std::nullopt, true);
    responder.answer(json::value(nullptr));
  };
  on_blocking_pool(std::move(job));
}

}  // namespace

Plugin updater_plugin(UpdaterPluginOverrides overrides) {
  auto state = std::make_shared<UpdaterState>(std::move(overrides));
  Plugin plugin = unsupported_plugin("updater");
  plugin.setup = [state](AppHandle& app, const json::value& settings) {
    return state->configure(app, settings);
  };
  plugin.handle = [state](Call& call) {
    if (call.name == "check") return check(call, state);
    if (call.name == "download" || call.name == "install" || call.name == "download_and_install")
      return transfer(call, state);
    call.responder.answer(CommandError(kNotSupportedText));
  };
  return plugin;
}

}  // namespace orvane
