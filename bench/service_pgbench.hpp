// The peer of the service benchmark: pgbench running the statements the service runs for
// the benchmark's two requests (a push of the client's notes, a pull above its cursor), as
// the same users on the same cluster, so the service's own cost shows beside the database's.
#pragma once

#include <string>

namespace orvane::service::bench {

struct PeerLoad {
  std::string socket_folder;  // the cluster's socket folder
  std::string database;
  std::string work_folder;  // scripts and per-transaction logs go here
  int clients = 0;
  int notes = 0;
  int seconds = 0;
  // One round trip per statement (how the service talked to the database), or every
  // statement of a request in one pipeline.
  bool pipelined = false;
};

struct PeerFigures {
  std::string failure;  // empty when pgbench ran
  size_t requests = 0;
  double requests_per_second = 0;
  double push_p50 = 0, push_p99 = 0, pull_p50 = 0, pull_p99 = 0, all_p50 = 0, all_p99 = 0;
};

// Each pgbench client's access token (client number, SHA-256 of the token), readable by
// orvane_auth; the benchmark fills it with its own clients' tokens.
inline constexpr const char* kBenchCallers = "public.bench_callers";

// Needs the table kBenchCallers (client, token_hash) naming each pgbench client's
// access token, readable by orvane_auth.
PeerFigures run_pgbench(const PeerLoad& load);

}  // namespace orvane::service::bench
