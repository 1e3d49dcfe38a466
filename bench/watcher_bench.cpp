// watcher_bench [VAULT] [--notes N]
//
// The vault watcher on a large vault: the first snapshot (every file hashed), the cost of one
// batch after a single save, and the time from that save to its vault:changed event. The
// per-batch cost, as a whole snapshot and as the change thread's update of what the batch
// names, is set against a plain walk of the same vault that reads every file's
// metadata, which is the floor for any listing of it. Without VAULT, a vault of N notes
// (default 100000) is generated into a temporary folder with bench/gen_vault.py.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "bench_support.hpp"
#include "platform/fake/fake_app.hpp"
#include "platform/os/files.hpp"
#include "vault/listing/listing.hpp"
#include "vault/notes/notes.hpp"
#include "watcher/change_batch.hpp"
#include "watcher/snapshot.hpp"
#include "watcher/snapshot_update.hpp"
#include "watcher/start_watcher.hpp"

namespace {

using namespace orvane;
using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

constexpr int kRounds = 7;

// The listing and one metadata read per file it keeps: what a snapshot costs at least.
double walk_and_stat(const std::string& vault, std::size_t& files) {
  const auto start = Clock::now();
  auto listing = vault::list_vault(vault);
  if (!listing) std::abort();
  files = 0;
  for (const auto& file : listing->files) {
    if (!file.ignored && os::stat_path(vault + "/" + file.path)) ++files;
  }
  return ms_since(start);
}

std::string pick_note(const std::string& vault) {
  auto listing = vault::list_vault(vault);
  if (!listing) std::abort();
  for (const auto& file : listing->files) {
    if (!file.ignored && file.path.ends_with(".md")) return file.path;
  }
  std::abort();
}

// What the watcher reports for one save through a temporary file.
std::vector<os::FsNotification> save_notifications(const std::string& vault,
                                                   const std::string& note) {
  const std::string full = vault + "/" + note;
  return {os::FsEvent{os::FsEventKind::created, {full + ".ntmp"}},
          os::FsEvent{os::FsEventKind::modified, {full + ".ntmp"}},
          os::FsEvent{os::FsEventKind::renamed, {full + ".ntmp", full}}};
}

void save(const std::string& vault, const std::string& note, int round) {
  auto saved = vault::write_note(vault, note, "# Saved\n\nround " + std::to_string(round) + "\n",
                                 std::nullopt);
  if (!saved) {
    std::fprintf(stderr, "save failed: %s\n", saved.message().c_str());
    std::exit(1);
  }
}

// Waits for the next vault:changed that names the note.
class EventClock {
 public:
  explicit EventClock(fake::FakeApp& app) {
    app.on_event([this](const fake::EmittedEvent& event) {
      std::lock_guard lock(mutex_);
      for (const auto& path : event.payload.at("paths").as_array())
        names_.emplace_back(path.as_string());
      arrived_ = Clock::now();
      ready_.notify_all();
    });
  }
  // The moment an event naming path arrived.
  Clock::time_point wait_for(const std::string& path) {
    std::unique_lock lock(mutex_);
    ready_.wait(lock,
                [&] { return std::find(names_.begin(), names_.end(), path) != names_.end(); });
    names_.clear();
    return arrived_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable ready_;
  std::vector<std::string> names_;
  Clock::time_point arrived_;
};

}  // namespace

int main(int argc, char** argv) {
  std::string vault;
  int notes = 100000;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--notes" && i + 1 < argc) {
      notes = std::atoi(argv[++i]);
    } else {
      vault = arg;
    }
  }
  std::string generated;
  if (vault.empty()) {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "orvane-watcher-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) return 1;
    generated = pattern;
    vault = generated + "/vault";
    const std::string command = std::string("python3 ") + ORVANE_SOURCE_DIR +
                                "/bench/gen_vault.py " + vault + " --notes " +
                                std::to_string(notes) + " >/dev/null";
    std::printf("generating %d notes ...\n", notes);
    if (std::system(command.c_str()) != 0) return 1;
  }

  std::size_t files = 0;
  std::vector<double> walks;
  for (int i = 0; i < kRounds; ++i) walks.push_back(walk_and_stat(vault, files));
  std::printf("vault: %s, %zu listable files\n", vault.c_str(), files);
  std::printf("walk + stat of every file (listing floor):  %8.1f ms (median of %d)\n",
              median(walks), kRounds);

  watcher::SnapshotStats first_stats;
  auto start = Clock::now();
  auto first =
      watcher::take_vault_snapshot(vault, {}, watcher::default_snapshot_sources(), &first_stats);
  const double first_ms = ms_since(start);
  if (!first) return 1;
  std::printf("first snapshot (every file hashed):        %8.1f ms, %zu files, %.1f MiB hashed\n",
              first_ms, first_stats.files_hashed,
              static_cast<double>(first_stats.bytes_hashed) / (1 << 20));

  const std::string note = pick_note(vault);
  // One batch after a save, taken both ways: a whole snapshot, and the change thread's
  // update of only what the batch names.
  watcher::VaultSnapshot current = *first;
  watcher::TrackedSnapshot tracked;
  tracked.snapshot = std::move(*first);
  tracked.complete = true;
  tracked.outside = watcher::stamp_outside_rules(vault);
  std::vector<double> batches;
  std::vector<double> updates;
  std::size_t most_hashed = 0;
  std::size_t most_hashed_update = 0;
  const auto sources = watcher::default_snapshot_sources();
  for (int round = 0; round < kRounds; ++round) {
    save(vault, note, round);
    const auto batch = save_notifications(vault, note);
    watcher::SnapshotStats stats;
    auto begin = Clock::now();
    auto event = watcher::process_batch(vault, vault, batch, current, sources, &stats);
    batches.push_back(ms_since(begin));
    watcher::SnapshotStats update_stats;
    begin = Clock::now();
    auto updated = watcher::process_batch(vault, vault, batch, tracked, sources, &update_stats);
    updates.push_back(ms_since(begin));
    if (!event || event->paths != std::vector<std::string>{note} || !event->renames.empty() ||
        !updated || *updated != *event || tracked.snapshot != current) {
      std::fprintf(stderr, "unexpected event for a save\n");
      return 1;
    }
    most_hashed = std::max(most_hashed, stats.files_hashed);
    most_hashed_update = std::max(most_hashed_update, update_stats.files_hashed);
  }
  const double batch_ms = median(batches);
  std::printf(
      "one batch after a single save, whole pass: %8.1f ms (median of %d), files hashed: %zu at "
      "most\n",
      batch_ms, kRounds, most_hashed);
  std::printf(
      "the same batch, the saved note alone:      %8.3f ms (median of %d), files hashed: %zu at "
      "most\n",
      median(updates), kRounds, most_hashed_update);
  std::printf("whole pass / (walk + stat):                %8.2f\n", batch_ms / median(walks));

  fake::FakeApp app;
  EventClock clock(app);
  start = Clock::now();
  auto entry = watcher::start_vault_watcher(&app, vault);
  const double start_ms = ms_since(start);
  if (!entry) {
    std::fprintf(stderr, "%s\n", entry.message().c_str());
    return 1;
  }
  std::printf("start of the watch (every folder watched): %8.1f ms\n", start_ms);
  // The first event can only come after the change thread's first snapshot.
  save(vault, note, 100);
  clock.wait_for(note);
  std::vector<double> latencies;
  for (int round = 0; round < kRounds; ++round) {
    usleep(300 * 1000);  // past any batch still open
    const auto saved_at = Clock::now();
    save(vault, note, 200 + round);
    latencies.push_back(
        std::chrono::duration<double, std::milli>(clock.wait_for(note) - saved_at).count());
  }
  std::printf("save to vault:changed (200 ms window):     %8.1f ms (median of %d)\n",
              median(latencies), kRounds);
  // The summary table's row (scripts/bench).
  std::printf("\n");
  orvane::bench::print_table_row(
      "a save to `vault:changed`",
      orvane::bench::cell("%.0f ms (the batch's work %.1f ms; a whole pass %.0f ms)",
                          median(latencies), median(updates), batch_ms),
      "—", "—");

  if (!generated.empty()) std::filesystem::remove_all(generated);
  std::fflush(stdout);
  _exit(0);
}
