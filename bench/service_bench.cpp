// Load on the online service's stand-in, loopback only: N clients each push and pull a batch
// of notes per cycle against one server for a bounded time. Half-way through, the server is
// killed with SIGKILL and started again; afterwards every acknowledged push must be present
// and no client may see another's rows. Then pgbench runs the same statements as the same
// users on the same cluster for as long, once a round trip per statement and once pipelined,
// and its figures are printed beside the service's with the load average. Prints throughput
// and p50/p99 latencies; asserts nothing about speed. A fair ratio wants --no-kill.
//
//   service_bench [--clients 50] [--notes 20] [--seconds 30] [--pool 48] [--no-kill]
//                 [--server PATH]   (another build of orvane-service, to compare two)
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "crypto.hpp"
#include "pg.hpp"
#include "service_pgbench.hpp"
#include "testing/http_client.hpp"
#include "testing/pg_cluster.hpp"

// Passed to posix_spawn below, so each server started by the bench inherits this process's
// environment.
extern char** environ;

namespace json = boost::json;
using namespace orvane::service;
using namespace orvane::service::testing;
using Clock = std::chrono::steady_clock;

namespace {

// Upper bounds that the option parser in main clamps its numbers into. Any value below 1,
// including a non-numeric one that atoi reads as 0, becomes 1.
constexpr int kMaxClients = 200;
constexpr int kMaxNotes = 200;
constexpr int kMaxSeconds = 120;

// A pid of -1 and a port of 0 mean the server did not start; callers test only port == 0.
struct Server {
  pid_t pid = -1;
  unsigned short port = 0;
};

// Starts the server and reads its port from the first line it prints.
Server start_server(const std::string& binary, const std::string& conninfo, const std::string& key,
                    int pool) {
  // The server's stdout goes to the pipe's write end, and this process reads its first lines from
  // the read end.
  int fds[2];
  if (pipe(fds) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  // The child keeps only the write end. Once the parent closes its own copy after the spawn,
  // read() returns end of file when the server dies or closes stdout, instead of blocking forever.
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  // Every client comes from one loopback address, signs up from it, and may have a request
  // running.
  std::vector<std::string> argv = {binary,
                                   "--db",
                                   conninfo,
                                   "--publishable-key",
                                   key,
                                   "--no-web",
                                   "--autoconfirm",
                                   "--pool",
                                   std::to_string(pool),
                                   "--max-per-address",
                                   "0",
                                   "--workers",
                                   std::to_string(std::max(pool, 32)),
                                   "--signups-per-client",
                                   "1000000"};
  std::vector<char*> args;
  for (auto& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  Server server;
  // posix_spawn does no PATH search, so binary must be a path to the executable.
  int rc = posix_spawn(&server.pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(fds[1]);
  if (rc != 0) return {};
  // The server says how it sends mail before it says where it listens: read up to that line.
  std::string out;
  // Reads one line per pass, clearing out first, so out always holds the latest line. The loop
  // stops at a line starting with "service listening on", or when read() stops returning one byte
  // (end of file or error).
  for (bool more = true; more && out.rfind("service listening on", 0) != 0;) {
    out.clear();
    char c;
    while ((more = read(fds[0], &c, 1) == 1) && c != '\n') out += c;
  }
  // Only the start-up lines are read. Nothing reads the server's stdout after this.
  close(fds[0]);
  auto colon = out.rfind(':');
  if (out.rfind("service listening on", 0) != 0 || colon == std::string::npos) {
    // A server that never said where it listens is not left running behind the bench.
    ::kill(server.pid, SIGKILL);
    ::waitpid(server.pid, nullptr, 0);
    return {};
  }
  server.port = static_cast<unsigned short>(std::stoi(out.substr(colon + 1)));
  return server;
}

// The 1, 5 and 15 minute load averages, as the kernel gives them.
std::string load_average() {
  // Zeroed so text holds a C string even if fgets reads nothing. A failed fgets returns an empty
  // string, and a missing file returns "unknown".
  char text[128] = {};
  FILE* file = std::fopen("/proc/loadavg", "r");
  if (!file) return "unknown";
  std::string out;
  if (std::fgets(text, sizeof text, file)) {
    std::string line = text;
    size_t end = 0;
    // Finds the third space. For "0.52 0.58 0.59 1/389 12345", the search from index 1 finds 4,
    // from 5 finds 9, from 10 finds 14, so substr(0, 14) keeps the three averages. With fewer
    // spaces, end becomes npos and the whole line is kept.
    for (int field = 0; field < 3 && end != std::string::npos; ++field) {
      end = line.find(' ', end + 1);
    }
    out = line.substr(0, end);
  }
  std::fclose(file);
  return out;
}

// Each client's access token for pgbench's clients, by client number.
bool store_callers(const std::string& conninfo, const std::vector<std::string>& tokens) {
  // Creates the callers table, lets the orvane_auth role read it, then inserts one row per token.
  // It stops at the first failing statement. CREATE TABLE fails if the table already exists, so
  // this runs once per database.
  auto db = PgConnection::open(conninfo);
  if (!db) return false;
  std::string table = orvane::service::bench::kBenchCallers;
  if (!(*db)->exec_script("CREATE TABLE " + table +
                          " (client integer PRIMARY KEY, token_hash bytea NOT NULL);"
                          " GRANT SELECT ON " +
                          table + " TO orvane_auth")) {
    return false;
  }
  // Client numbers are indexes into tokens, which main fills in states order, so client c here is
  // states[c] in the HTTP run.
  for (size_t c = 0; c < tokens.size(); ++c) {
    if (!(*db)->exec("INSERT INTO " + table + " VALUES ($1::integer, $2::bytea)",
                     {std::to_string(c), token_digest_param(tokens[c])})) {
      return false;
    }
  }
  return true;
}

// Nearest rank by floor(p * n), clamped to the last element. With 200 values, p = 0.99 picks index
// 198. With 3 values, p = 0.5 picks index 1. An empty vector gives 0. The vector is taken by
// value, so sorting leaves the caller's order alone.
double percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  size_t index = std::min(values.size() - 1, static_cast<size_t>(p * values.size()));
  return values[index];
}

// The pages' pull: notes above the cursor, oldest first, 500 per request.
std::string pull_body(int64_t cursor) {
  // Asks only for rows with updated_at_ms greater than cursor. Cursor 0 asks from the start,
  // capped at 500 rows.
  json::object filter;
  filter["column"] = "updated_at_ms";
  filter["op"] = "gt";
  filter["value"] = cursor;
  json::object order;
  order["column"] = "updated_at_ms";
  json::object body;
  body["columns"] = json::array{"id", "updated_at_ms"};
  body["filters"] = json::array{filter};
  body["order"] = json::array{order};
  body["limit"] = 500;
  return json::serialize(body);
}

// One per client. During the run, only that client's worker thread writes it, and main reads it
// only after the join. Prefix (such as "c7-") starts every note id the client pushes, which the
// final check uses to spot another user's rows. push_ms and pull_ms hold only successful requests,
// failures counts retried attempts, and cycles counts finished push-and-pull pairs.
struct ClientState {
  std::string prefix, token;
  std::map<std::string, int> acknowledged;  // note id -> highest rev the service acknowledged
  std::vector<double> push_ms, pull_ms;
  int failures = 0;
  int cycles = 0;
};

}  // namespace

int main(int argc, char** argv) {
  int clients = 50, notes = 20, seconds = 30, pool = 48;
  bool kill_midway = true;
  std::string binary = ORVANE_SERVICE_BINARY;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    // Consumes the following argument and clamps it into [1, max]. For example, "--clients 500"
    // gives 200. When the value is missing, it returns 1 without consuming anything.
    auto next = [&](int max) {
      return i + 1 < argc ? std::clamp(std::atoi(argv[++i]), 1, max) : 1;
    };
    if (arg == "--clients")
      clients = next(kMaxClients);
    else if (arg == "--notes")
      notes = next(kMaxNotes);
    else if (arg == "--seconds")
      seconds = next(kMaxSeconds);
    else if (arg == "--pool")
      pool = next(100);
    else if (arg == "--no-kill")
      kill_midway = false;
    else if (arg == "--server" && i + 1 < argc)
      binary = argv[++i];
    else {
      std::fprintf(
          stderr,
          "usage: service_bench [--clients N] [--notes N] [--seconds N] [--pool N] [--no-kill]"
          " [--server PATH]\n");
      return 2;
    }
  }
  // With SIGPIPE ignored, writing to a socket whose server was just killed fails with an error
  // instead of ending the bench.
  signal(SIGPIPE, SIG_IGN);
  // Durable means the cluster writes with fsync, as the banner below states.
  auto cluster = PgCluster::start(/*durable=*/true);
  if (!cluster) {
    std::fprintf(stderr, "cluster: %s %s\n", cluster.error().message.c_str(),
                 cluster.error().details.c_str());
    return 1;
  }
  auto db = (*cluster)->create_database("orvane_bench");
  if (!db) return 1;
  // The same key is passed to the restarted server, so the apikey headers the clients already hold
  // stay valid after the kill.
  std::string key = "bench-" + random_hex(16);
  Server server = start_server(binary, *db, key, pool);
  if (server.port == 0) {
    std::fprintf(stderr, "the server did not start\n");
    return 1;
  }
  // Atomic because workers read it before every attempt while main stores the new port after a
  // restart.
  std::atomic<unsigned short> port{server.port};
  std::printf(
      "service_bench: %d clients x %d notes per cycle, %d s, %d database connections,"
      " PostgreSQL with fsync, %u cores\n  server: %s\n  load average before: %s\n",
      clients, notes, seconds, pool, std::thread::hardware_concurrency(), binary.c_str(),
      load_average().c_str());

  // Sized once before any thread starts and never resized, so the references threads take into it
  // stay valid.
  std::vector<ClientState> states(clients);
  {
    std::vector<std::thread> signups;
    for (int c = 0; c < clients; ++c) {
      // Sign-ups run concurrently, and each thread writes only its own states[c]. A failed sign-up
      // leaves the token empty, which the loop after the join rejects.
      signups.emplace_back([&, c] {
        HttpClient http("127.0.0.1", port);
        auto& s = states[c];
        s.prefix = "c" + std::to_string(c) + "-";
        std::string body =
            json::serialize(json::value({{"email", "bench-" + std::to_string(c) + "@example.test"},
                                         {"password", "bench-password"}}));
        auto reply = http.send("POST", "/auth/v1/signup", body, {{"apikey", key}});
        auto value = reply.json();
        if (value.is_object() && value.at("session").is_object()) {
          s.token = std::string(value.at("session").at("access_token").as_string());
        }
      });
    }
    for (auto& t : signups) t.join();
  }
  for (const auto& s : states) {
    if (s.token.empty()) {
      std::fprintf(stderr, "a sign-up failed\n");
      return 1;
    }
  }

  auto started = Clock::now();
  auto deadline = started + std::chrono::seconds(seconds);
  std::atomic<bool> restarted{false};
  double downtime_ms = 0;
  std::vector<std::thread> workers;
  for (int c = 0; c < clients; ++c) {
    workers.emplace_back([&, c] {
      auto& s = states[c];
      // The port this worker's HttpClient was made for. When the shared port differs, a new client
      // is built for the restarted server.
      unsigned short current = port;
      auto http = std::make_unique<HttpClient>("127.0.0.1", current);
      int64_t cursor = 0;
      int rev = 0;
      std::map<std::string, std::string> headers = {{"apikey", key},
                                                    {"authorization", "Bearer " + s.token}};
      // Retries every 20 ms until a 200 reply or the deadline. Latency is measured from the start
      // of the successful attempt only, so time spent while the server is down shows up in
      // failures, not in the percentiles. Past the deadline it returns a default reply, and the
      // caller stops its loop on any status but 200.
      auto request = [&](const std::string& path, const std::string& body,
                         std::vector<double>& times) {
        while (Clock::now() < deadline) {
          if (port != current) {
            current = port;
            http = std::make_unique<HttpClient>("127.0.0.1", current);
          }
          auto begin = Clock::now();
          auto reply = http->send("POST", path, body, headers);
          if (reply.status == 200) {
            times.push_back(
                std::chrono::duration<double, std::milli>(Clock::now() - begin).count());
            return reply;
          }
          ++s.failures;  // the server is down or restarting: try again shortly
          std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return HttpReply{};
      };
      while (Clock::now() < deadline) {
        // Every cycle re-pushes the same note ids, n0 to n(notes-1), with a rev one higher than
        // the last. acknowledged therefore ends up holding each note's latest applied rev.
        ++rev;
        json::array docs;
        // Wall-clock milliseconds since the epoch, written as both creation and update time for
        // the whole batch.
        int64_t now = std::chrono::duration_cast<std::chrono::milliseconds>(
                          std::chrono::system_clock::now().time_since_epoch())
                          .count();
        for (int n = 0; n < notes; ++n) {
          json::object doc;
          doc["id"] = s.prefix + "n" + std::to_string(n);
          doc["title"] = "Note";
          doc["markdown"] = "cycle " + std::to_string(rev) + " of note " + std::to_string(n);
          doc["rev"] = rev;
          doc["createdAt"] = now;
          doc["updatedAt"] = now;
          doc["deleted"] = false;
          docs.push_back(std::move(doc));
        }
        json::object push_body;
        push_body["docs"] = std::move(docs);
        auto pushed = request("/rpc/v1/push_documents", json::serialize(push_body), s.push_ms);
        if (pushed.status != 200) break;
        auto results = pushed.json();
        // Only results marked applied count as acknowledged. A later cycle overwrites the rev
        // recorded for the same id.
        for (const auto& result : results.as_array()) {
          if (result.at("applied").as_bool()) {
            s.acknowledged[std::string(result.at("id").as_string())] =
                static_cast<int>(result.at("rev").as_int64());
          }
        }
        auto pulled = request("/rest/v1/documents/select", pull_body(cursor), s.pull_ms);
        if (pulled.status != 200) break;
        auto rows = pulled.json();
        // The cursor moves to the highest updated_at_ms seen, so the next pull asks only for newer
        // rows.
        for (const auto& row : rows.as_array()) {
          cursor = std::max(cursor, row.at("updated_at_ms").as_int64());
        }
        ++s.cycles;
      }
    });
  }
  if (kill_midway) {
    // Sleeps until half the run has passed. SIGKILL gives the server no chance to shut down, which
    // tests that acknowledged pushes survive it.
    std::this_thread::sleep_until(started + std::chrono::seconds(seconds) / 2);
    auto killed_at = Clock::now();
    kill(server.pid, SIGKILL);
    // Reaped before the restart. Downtime runs from the kill until the new server prints its
    // listening line.
    waitpid(server.pid, nullptr, 0);
    server = start_server(binary, *db, key, pool);
    if (server.port == 0) {
      std::fprintf(stderr, "the server did not start again\n");
      return 1;
    }
    downtime_ms = std::chrono::duration<double, std::milli>(Clock::now() - killed_at).count();
    // Stored only after the new server is listening, so workers keep retrying the old port until
    // then and count those attempts as failures.
    port = server.port;
    restarted = true;
  }
  for (auto& t : workers) t.join();
  // Includes any time workers spent finishing a request after the deadline.
  double elapsed = std::chrono::duration<double>(Clock::now() - started).count();

  // Every acknowledged push present, and each client sees only its own notes.
  int missing = 0, foreign = 0, checked = 0;
  // Uses the final port, the restarted server's if there was a kill. Each client selects id and
  // rev with its own token and no filter.
  HttpClient verify("127.0.0.1", port);
  for (auto& s : states) {
    auto reply = verify.send("POST", "/rest/v1/documents/select",
                             json::serialize(json::value({{"columns", {"id", "rev"}}})),
                             {{"apikey", key}, {"authorization", "Bearer " + s.token}});
    std::map<std::string, int> stored;
    auto rows = reply.json();
    for (const auto& row : rows.as_array()) {
      std::string id(row.at("id").as_string());
      if (id.rfind(s.prefix, 0) != 0) ++foreign;
      stored[id] = static_cast<int>(row.at("rev").as_int64());
    }
    for (const auto& [id, rev] : s.acknowledged) {
      ++checked;
      auto found = stored.find(id);
      // A note counts as missing when it is absent or stored with a lower rev than the service
      // acknowledged.
      if (found == stored.end() || found->second < rev) ++missing;
    }
  }

  std::vector<double> push, pull, all;
  int cycles = 0, failures = 0;
  for (const auto& s : states) {
    push.insert(push.end(), s.push_ms.begin(), s.push_ms.end());
    pull.insert(pull.end(), s.pull_ms.begin(), s.pull_ms.end());
    cycles += s.cycles;
    failures += s.failures;
  }
  all = push;
  all.insert(all.end(), pull.begin(), pull.end());
  std::printf("  cycles: %d (%.0f/s), requests: %zu (%.0f/s), notes pushed: %.0f/s\n", cycles,
              cycles / elapsed, all.size(), all.size() / elapsed,
              static_cast<double>(push.size()) * notes / elapsed);
  std::printf("  push latency: p50 %.1f ms, p99 %.1f ms\n", percentile(push, 0.5),
              percentile(push, 0.99));
  std::printf("  pull latency: p50 %.1f ms, p99 %.1f ms\n", percentile(pull, 0.5),
              percentile(pull, 0.99));
  std::printf("  all requests: p50 %.1f ms, p99 %.1f ms (target p99 under 50 ms)\n",
              percentile(all, 0.5), percentile(all, 0.99));
  if (restarted) {
    std::printf("  kill -9 and restart of the server: %.0f ms down, %d requests retried\n",
                downtime_ms, failures);
  }
  std::printf(
      "  after the run: %d acknowledged notes checked, %d missing, %d rows seen by the wrong "
      "user\n",
      checked, missing, foreign);
  // SIGTERM stops the server so pgbench runs alone on the cluster.
  kill(server.pid, SIGTERM);
  waitpid(server.pid, nullptr, 0);
  std::printf("  load average after the service: %s\n", load_average().c_str());

  // The peer: the same statements through pgbench, as the same users, for as long.
  std::vector<std::string> tokens;
  for (const auto& s : states) tokens.push_back(s.token);
  // Taken from the HTTP run before pgbench starts, so the ratios below compare against the
  // service's figures.
  double ours = all.size() / elapsed;
  double ours_p99 = percentile(all, 0.99);
  if (!store_callers(*db, tokens)) {
    std::fprintf(stderr, "the pgbench callers could not be stored\n");
    return 1;
  }
  std::printf("  %-44s %9s %9s %9s %13s %12s\n", "", "req/s", "p50 ms", "p99 ms", "rate ours/it",
              "p99 ours/it");
  std::printf("  %-44s %9.0f %9.1f %9.1f\n", "service (push and pull over HTTP)", ours,
              percentile(all, 0.5), ours_p99);
  // Runs pgbench twice, one round trip per statement and then pipelined. The ratios divide the
  // service's figure by pgbench's, and the p99 ratio prints 0 when pgbench reports a p99 of 0.
  for (bool pipelined : {false, true}) {
    orvane::service::bench::PeerLoad load;
    load.socket_folder = (*cluster)->folder();
    load.database = "orvane_bench";
    load.work_folder = (*cluster)->folder();
    load.clients = clients;
    load.notes = notes;
    load.seconds = seconds;
    load.pipelined = pipelined;
    auto peer = orvane::service::bench::run_pgbench(load);
    const char* name = pipelined ? "pgbench, the same statements, pipelined"
                                 : "pgbench, the same statements, one per trip";
    if (!peer.failure.empty()) {
      std::fprintf(stderr, "%s: %s\n", name, peer.failure.c_str());
      return 1;
    }
    std::printf("  %-44s %9.0f %9.1f %9.1f %13.2f %12.2f\n", name, peer.requests_per_second,
                peer.all_p50, peer.all_p99, ours / peer.requests_per_second,
                peer.all_p99 > 0 ? ours_p99 / peer.all_p99 : 0.0);
    std::printf("  %-44s push p50 %.1f p99 %.1f ms, pull p50 %.1f p99 %.1f ms\n", "", peer.push_p50,
                peer.push_p99, peer.pull_p50, peer.pull_p99);
    std::printf("  load average after it: %s\n", load_average().c_str());
  }
  // The exit status reflects only correctness: 1 if any acknowledged note is missing or any client
  // saw another's rows. Speed never fails the run.
  return missing == 0 && foreign == 0 ? 0 : 1;
}
