// Zip export of a vault against Info-ZIP on the same folder, side by side in one run.
//
// usage: zip_export_bench VAULT [--runs N]
// Make a vault with: python3 bench/gen_vault.py DIR --notes 100000
//
// Info-ZIP gets the same settings the export uses (deflate level 6, no extra attributes, no
// folder entries) and the same files: hidden files and everything in hidden folders are
// left out of both. Prints the best and median wall time of each, the entry counts and
// archive sizes, and the ratio; the export runs on one thread per core and on one thread, with
// the system time it takes (the cost of threads waking one another), and the two archives
// must be the same to the byte.
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "bench_support.hpp"
#include "platform/os/known_folders.hpp"
#include "platform/os/process.hpp"
#include "vault/export/zip_export.hpp"
#include "vault/export/zip_export_walk.hpp"

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

double system_seconds() {
  struct rusage usage {};
  ::getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_stime.tv_usec) / 1e6;
}

std::string file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::uint64_t file_size(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 ? static_cast<std::uint64_t>(info.st_size) : 0;
}

std::size_t zip_entries(const std::string& archive) {
  orvane::os::ProcessSpec launch;
  launch.program = "unzip";
  launch.arguments = {"-Z1", archive};
  auto run = orvane::os::run_process(launch);
  if (!run || !run->succeeded()) return 0;
  return static_cast<std::size_t>(std::count(run->out.begin(), run->out.end(), '\n'));
}

// The sorted (name, CRC-32, size) list of an archive's entries, read by Python's zipfile.
std::string entry_digest(const std::string& archive) {
  orvane::os::ProcessSpec launch;
  launch.program = "python3";
  launch.arguments = {"-c",
                      "import hashlib, sys, zipfile\n"
                      "z = zipfile.ZipFile(sys.argv[1])\n"
                      "rows = sorted((i.filename, i.CRC, i.file_size) for i in z.infolist())\n"
                      "print(len(rows), hashlib.sha256(repr(rows).encode()).hexdigest())\n",
                      archive};
  auto run = orvane::os::run_process(launch);
  if (!run || !run->succeeded()) return "unreadable";
  return run->out;
}

struct Figures {
  std::vector<double> times;
  double best() const { return *std::min_element(times.begin(), times.end()); }
  double median() const {
    auto sorted = times;
    std::sort(sorted.begin(), sorted.end());
    return sorted[sorted.size() / 2];
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: zip_export_bench VAULT [--runs N]\n");
    return 2;
  }
  const std::string vault = argv[1];
  int runs = 3;
  for (int i = 2; i + 1 < argc; ++i) {
    if (std::string(argv[i]) == "--runs") runs = std::max(1, std::atoi(argv[i + 1]));
  }
  std::string scratch = orvane::os::temp_dir() + "/zip-export-bench-XXXXXX";
  if (::mkdtemp(scratch.data()) == nullptr) {
    std::perror("mkdtemp");
    return 1;
  }
  const std::string info_zip_archive = scratch + "/info-zip.zip";

  // The walk alone, to tell walking from compressing.
  auto walk_start = Clock::now();
  const auto files = orvane::vault::collect_export_files(vault);
  const double walk_seconds = seconds_since(walk_start);

  Figures ours, ours_one, info_zip;
  std::string our_archive;
  double system_all = 0, system_one = 0;
  bool same_bytes = true;
  for (int run = 0; run < runs; ++run) {
    double system_start = system_seconds();
    auto start = Clock::now();
    auto exported = orvane::vault::export_vault_zip(vault, scratch);
    ours.times.push_back(seconds_since(start));
    system_all += system_seconds() - system_start;
    if (!exported) {
      std::fprintf(stderr, "export failed: %s\n", exported.message().c_str());
      return 1;
    }
    our_archive = *exported;
    const std::string all_threads_bytes = file_bytes(our_archive);

    system_start = system_seconds();
    start = Clock::now();
    exported = orvane::vault::export_vault_zip(vault, scratch, orvane::vault::ExportSettings{1});
    ours_one.times.push_back(seconds_since(start));
    system_one += system_seconds() - system_start;
    if (!exported) {
      std::fprintf(stderr, "export failed: %s\n", exported.message().c_str());
      return 1;
    }
    same_bytes = same_bytes && file_bytes(*exported) == all_threads_bytes;

    ::unlink(info_zip_archive.c_str());
    orvane::os::ProcessSpec zip;
    zip.program = "zip";
    zip.arguments = {"-r", "-6", "-X", "-D", "-q", info_zip_archive, ".", "-x", ".*", "*/.*"};
    zip.working_dir = vault;
    start = Clock::now();
    auto zipped = orvane::os::run_process(zip);
    info_zip.times.push_back(seconds_since(start));
    if (!zipped || !zipped->succeeded()) {
      std::fprintf(stderr, "zip failed: %s\n",
                   zipped ? zipped->err.c_str() : zipped.message().c_str());
      return 1;
    }
  }

  std::printf("vault: %s, %zu files, nproc %u, %d runs each\n", vault.c_str(), files.size(),
              std::thread::hardware_concurrency(), runs);
  std::printf("walk alone:            %8.3f s\n", walk_seconds);
  std::printf("export_vault_zip:      best %8.3f s  median %8.3f s  %zu entries  %llu bytes\n",
              ours.best(), ours.median(), zip_entries(our_archive),
              static_cast<unsigned long long>(file_size(our_archive)));
  std::printf("export, 1 thread:       best %8.3f s  median %8.3f s\n", ours_one.best(),
              ours_one.median());
  std::printf("system time per export: %.2f s (%u threads), %.2f s (1 thread)\n", system_all / runs,
              std::thread::hardware_concurrency(), system_one / runs);
  std::printf("zip -r -6 -X -D:       best %8.3f s  median %8.3f s  %zu entries  %llu bytes\n",
              info_zip.best(), info_zip.median(), zip_entries(info_zip_archive),
              static_cast<unsigned long long>(file_size(info_zip_archive)));
  std::printf("ratio (zip / export):  %.2fx faster (best), %.2fx (median)\n",
              info_zip.best() / ours.best(), info_zip.median() / ours.median());
  std::printf("ratio (1 thread / %u threads): %.2fx (best), %.2fx (median)\n",
              std::thread::hardware_concurrency(), ours_one.best() / ours.best(),
              ours_one.median() / ours.median());
  std::printf("ratio (zip / export, 1 thread): %.2fx (median)\n",
              info_zip.median() / ours_one.median());
  std::printf("archives of %u threads and of 1 thread the same to the byte: %s\n",
              std::thread::hardware_concurrency(), same_bytes ? "yes" : "NO");
  const std::string our_digest = entry_digest(our_archive);
  std::printf(
      "same names, CRCs and sizes in both archives: %s\n",
      our_digest != "unreadable" && our_digest == entry_digest(info_zip_archive) ? "yes" : "NO");

  // Peak memory, each as a process of its own: ours through orvane-invoke (a page's call on the
  // fake backend, its cache folder in the scratch folder), Info-ZIP as above.
  orvane::bench::Process ours_process, zip_process;
  const std::string invoke_json = "{\"vault\":\"" + vault + "\"}";
  for (int run = 0; run < std::min(runs, 3); ++run) {
    if (!orvane::bench::time_process({"env", "ORVANE_FOLDER_ROOT=" + scratch + "/app",
                                      ORVANE_INVOKE, "vault_export_zip", invoke_json},
                                     ours_process)) {
      std::fprintf(stderr, "orvane-invoke vault_export_zip failed\n");
      return 1;
    }
    ::unlink(info_zip_archive.c_str());
    if (!orvane::bench::time_process({"env", "-C", vault, "zip", "-r", "-6", "-X", "-D", "-q",
                                      info_zip_archive, ".", "-x", ".*", "*/.*"},
                                     zip_process)) {
      std::fprintf(stderr, "zip failed to run\n");
      return 1;
    }
  }
  const double ours_mib = static_cast<double>(ours_process.peak_median_kib()) / 1024.0;
  const double zip_mib = static_cast<double>(zip_process.peak_median_kib()) / 1024.0;
  std::printf("peak memory as a process: export %.1f MiB, zip %.1f MiB\n", ours_mib, zip_mib);

  // The summary table's rows (scripts/bench).
  std::printf("\n");
  orvane::bench::print_table_row(
      "zip export",
      orvane::bench::cell("%.2f s (%u cores), %.2f s (1 core): %.2f×", ours.median(),
                          std::thread::hardware_concurrency(), ours_one.median(),
                          ours_one.median() / ours.median()),
      orvane::bench::cell("`zip -r -6 -X -D` %.2f s", info_zip.median()),
      orvane::bench::cell("%.2f", info_zip.median() / ours.median()));
  orvane::bench::print_table_row("zip export, peak memory",
                                 orvane::bench::cell("%.1f MiB", ours_mib),
                                 orvane::bench::cell("`zip -r -6 -X -D` %.1f MiB", zip_mib),
                                 orvane::bench::cell("%.2f", zip_mib / ours_mib));

  ::unlink(our_archive.c_str());
  ::unlink(info_zip_archive.c_str());
  orvane::os::ProcessSpec remove;
  remove.program = "rm";
  remove.arguments = {"-rf", scratch + "/app"};
  (void)orvane::os::run_process(remove);
  ::rmdir(scratch.c_str());
  return 0;
}
