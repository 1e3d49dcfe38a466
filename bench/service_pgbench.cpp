/*
 * Builds two pgbench scripts, a push and a pull, that repeat per transaction what a service
 * request does: set the clock and the sign-in role, find the caller from the client's token hash,
 * switch to the app role with that caller's id, then run the statement. run_pgbench writes both
 * scripts into a folder per mode and runs pgbench for a fixed time with the two scripts weighted
 * equally. It then reads pgbench's per-transaction logs and reduces their latencies to a request
 * count, a rate and percentiles. Plain mode carries the caller's id through \gset, while pipelined
 * mode sets it inside the lookup.
 */
#include "service_pgbench.hpp"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "testing/pg_cluster.hpp"

namespace orvane::service::bench {

namespace fs = std::filesystem;

namespace {

// What every request does before its statement: the clock and the sign-in role, the token's
// caller, the caller's role and id; row-level security then applies to the statement.
constexpr const char* kClock =
    "SELECT set_config('orvane.now_ms', (extract(epoch FROM clock_timestamp()) * 1000)"
    "::bigint::text, true), set_config('role', 'orvane_auth', true);\n";
// Holds the shared tail of the caller lookup: pgbench's :client_id picks a token hash from
// kBenchCallers, and the token must be unexpired and its session not revoked. The expiry test
// reads orvane.now_ms, so kClock must run before this lookup.
std::string token_match() {
  return std::string(
             " FROM auth.access_tokens a JOIN auth.sessions s ON s.id = a.session_id"
             " WHERE a.token_hash = (SELECT token_hash FROM ") +
         kBenchCallers +
         " WHERE client = :client_id::integer)"
         " AND a.expires_at_ms > current_setting('orvane.now_ms')::bigint"
         " AND s.revoked_at_ms IS NULL";
}

// The push: the service binds the notes as one jsonb value; here the same value is built in
// the statement from the client's rev.
constexpr const char* kPush =
    "SELECT to_jsonb(api.push_documents(docs => (SELECT jsonb_agg(jsonb_build_object("
    "'id', 'c' || :client_id::text || '-n' || n, 'title', 'Note',"
    " 'markdown', 'cycle ' || :rev::text || ' of note ' || n, 'rev', :rev::integer,"
    " 'createdAt', current_setting('orvane.now_ms')::bigint,"
    " 'updatedAt', current_setting('orvane.now_ms')::bigint, 'deleted', false))"
    " FROM generate_series(0, :notes::integer - 1) n)))::text;\n";
// The pull, as the table interface builds it for the benchmark's request.
constexpr const char* kPull =
    "SELECT to_jsonb(t)::text FROM (SELECT \"id\", \"updated_at_ms\" FROM data.\"documents\""
    " WHERE \"updated_at_ms\" > :cursor::bigint ORDER BY \"updated_at_ms\" ASC"
    " LIMIT 500 OFFSET 0) t;\n";

std::string script(const char* statement, bool pipelined, bool push) {
  // Only the push script bumps rev. Each pgbench client keeps its variables between transactions,
  // so its revs climb from the -D rev value, one per push.
  std::string out = push ? "\\set rev :rev + 1\n" : "";
  if (pipelined) {
    // No \gset inside a pipeline: the caller's id is set by the lookup itself.
    out += "\\startpipeline\nBEGIN;\n";
    out += kClock;
    out += std::string("SELECT set_config('orvane.uid', a.user_id::text, true)") + token_match() +
           ";\n";
    out += "SELECT set_config('role', 'orvane_app', true);\n";
    out += statement;
    out += "COMMIT;\n\\endpipeline\n";
  } else {
    out += "BEGIN;\n";
    out += kClock;
    // \gset stores the user_id column as :caller for the next statement. That needs the result
    // back first, so it cannot run inside a pipeline.
    out += std::string("SELECT a.user_id AS caller") + token_match() + " \\gset\n";
    out +=
        "SELECT set_config('role', 'orvane_app', true), set_config('orvane.uid', :caller, "
        "true);\n";
    out += statement;
    out += "COMMIT;\n";
  }
  return out;
}

double percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  // The index is p times the count, clamped to the last element. For example, with 10 values p
  // 0.99 gives 9.9, truncated to 9, the largest. With p 0.5 it gives 5, the upper of the two
  // middle values.
  return values[std::min(values.size() - 1, static_cast<size_t>(p * values.size()))];
}

}  // namespace

PeerFigures run_pgbench(const PeerLoad& load) {
  PeerFigures figures;
  std::string mode = load.pipelined ? "pipelined" : "plain";
  fs::path folder = fs::path(load.work_folder) / ("pgbench-" + mode);
  std::error_code ec;
  fs::create_directories(folder, ec);
  // Both scripts are rewritten on every run, so a change to the statements above takes effect
  // without cleanup.
  std::ofstream(folder / "push.sql") << script(kPush, load.pipelined, true);
  std::ofstream(folder / "pull.sql") << script(kPull, load.pipelined, false);
  std::string prefix = (folder / "log").string();
  // Uses one thread per client, capped at the core count and never below 1, even if
  // hardware_concurrency reports 0.
  unsigned threads = std::max(1u, std::min<unsigned>(std::thread::hardware_concurrency(),
                                                     static_cast<unsigned>(load.clients)));
  // The service's clients pushed revs below this; pgbench's pushes must be newer to apply.
  std::vector<std::string> argv = {testing::pg_bin("pgbench"),
                                   "-h",
                                   load.socket_folder,
                                   "-U",
                                   "postgres",
                                   "-n",
                                   "-M",
                                   "extended",
                                   "-c",
                                   std::to_string(load.clients),
                                   "-j",
                                   std::to_string(threads),
                                   "-T",
                                   std::to_string(load.seconds),
                                   "-D",
                                   "rev=1000000",
                                   "-D",
                                   "cursor=0",
                                   "-D",
                                   "notes=" + std::to_string(load.notes),
                                   "-f",
                                   (folder / "push.sql").string() + "@1",
                                   "-f",
                                   (folder / "pull.sql").string() + "@1",
                                   "-l",
                                   "--log-prefix=" + prefix,
                                   load.database};
  std::string output = (folder / "pgbench.out").string();
  // A nonzero exit returns only the failure text, and every figure stays zero.
  if (testing::run_program(argv, output) != 0) {
    figures.failure = "pgbench failed; see " + output;
    return figures;
  }
  std::vector<double> push, pull;
  for (const auto& entry : fs::directory_iterator(folder)) {
    // --log-prefix is folder/log, so pgbench's per-process and per-thread log files are the only
    // entries whose names begin with "log.".
    if (entry.path().filename().string().rfind("log.", 0) != 0) continue;
    std::ifstream in(entry.path());
    std::string line;
    while (std::getline(in, line)) {
      // client transaction latency_us script epoch_s epoch_us; failed ones name no latency.
      std::istringstream fields(line);
      long client = 0, transaction = 0, script_no = 0;
      std::string latency;
      // The latency is read as text because a failed transaction logs a word there instead of a
      // number. Lines that are too short are skipped.
      if (!(fields >> client >> transaction >> latency >> script_no)) continue;
      if (latency.empty() || !std::isdigit(static_cast<unsigned char>(latency[0]))) continue;
      // Converts microseconds to milliseconds, for example "2500" to 2.5. Script 0 is push.sql,
      // the first -f.
      double ms = std::stod(latency) / 1000.0;
      (script_no == 0 ? push : pull).push_back(ms);
    }
  }
  std::vector<double> all = push;
  all.insert(all.end(), pull.begin(), pull.end());
  if (all.empty()) {
    figures.failure = "pgbench logged no transactions; see " + output;
    return figures;
  }
  figures.requests = all.size();
  // Divides by the configured duration, not the measured one, so startup and shutdown time is not
  // counted.
  figures.requests_per_second = static_cast<double>(all.size()) / load.seconds;
  figures.push_p50 = percentile(push, 0.5);
  figures.push_p99 = percentile(push, 0.99);
  figures.pull_p50 = percentile(pull, 0.5);
  figures.pull_p99 = percentile(pull, 0.99);
  figures.all_p50 = percentile(all, 0.5);
  figures.all_p99 = percentile(all, 0.99);
  return figures;
}

}  // namespace orvane::service::bench
