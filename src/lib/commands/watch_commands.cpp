/*
 * Starts and stops watching a vault through the app's WatcherRegistry. vault_watch_start counts
 * another use when the vault is already watched. Otherwise it creates a watcher on the blocking
 * pool and records it. vault_watch_stop hands the vault to the registry's release. Both fail with
 * kNoWatcherRegistryText when no registry is installed.
 */
#include "lib/commands/watch_commands.hpp"

#include "lib/args.hpp"
#include "platform/app/app_handle.hpp"
#include "platform/app/ipc/runtime.hpp"
#include "watcher/start_watcher.hpp"
#include "watcher/watcher_registry.hpp"

namespace orvane::commands {

namespace {

// A call with no app gives nullptr, as does an app with no registry; callers treat both the same
// way.
std::shared_ptr<watcher::WatcherRegistry> registry_of(const Call& call) {
  return call.app != nullptr ? call.app->state<watcher::WatcherRegistry>() : nullptr;
}

}  // namespace

boost::asio::awaitable<CommandReply> vault_watch_start(Call& call) {
  AppHandle* app = call.app;
  auto registry = registry_of(call);
  // The registry is checked before the arguments, so its absence is reported even when the vault
  // key is bad.
  if (!registry) co_return fail(kNoWatcherRegistryText);
  auto vault = args::string_arg(call, "vault");
  if (!vault) co_return vault.error();

  // Already watched: count this start and look at nothing on disk.
  if (registry->add_use(*vault)) co_return boost::json::value(nullptr);

  // The registry is not locked while the watcher is created.
  auto job = [app, vault = *vault] { return watcher::start_vault_watcher(app, vault); };
  auto outcome = co_await runtime::run_blocking(job);
  // A job the runtime did not complete answers only its description, with no lead text.
  if (auto* dropped = std::get_if<runtime::JobNotCompleted>(&outcome)) {
    co_return fail(dropped->description);
  }
  auto& started = std::get<0>(outcome);
  if (!started) co_return started.error();
  // Only a successfully started watcher is recorded; a failed start records nothing.
  registry->add_entry(*vault, std::move(started.value()));
  co_return boost::json::value(nullptr);
}

CommandReply vault_watch_stop(Call& call) {
  auto registry = registry_of(call);
  if (!registry) return fail(kNoWatcherRegistryText);
  auto vault = args::string_arg(call, "vault");
  if (!vault) return vault.error();
  registry->release(*vault);
  return boost::json::value(nullptr);
}

}  // namespace orvane::commands
