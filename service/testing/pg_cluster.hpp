// A throwaway PostgreSQL cluster for tests, the benchmark and scripts: initdb into a fresh
// folder (as the `postgres` user when run as root, since the engine refuses root), listening
// only on a Unix socket inside that folder, stopped and removed at the end.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "outcome.hpp"

namespace orvane::service::testing {

class PgCluster {
 public:
  // `durable` keeps fsync on (the benchmark); tests run without it.
  static Outcome<std::unique_ptr<PgCluster>> start(bool durable = false);
  ~PgCluster();
  PgCluster(const PgCluster&) = delete;
  PgCluster& operator=(const PgCluster&) = delete;

  const std::string& folder() const { return folder_; }
  std::string conninfo(const std::string& database = "postgres") const;
  // A new empty database; answers its connection string.
  Outcome<std::string> create_database(const std::string& name);

 private:
  explicit PgCluster(std::string folder) : folder_(std::move(folder)) {}
  std::string folder_;
  bool running_ = false;
};

// The path of one of PostgreSQL's programs (initdb, pg_ctl, pgbench): ORVANE_PG_BIN, else the
// usual install folders.
std::string pg_bin(const std::string& program);

// Runs a program with arguments (no shell) and answers its exit status, or -1.
int run_program(const std::vector<std::string>& argv, const std::string& log_file = "");

}  // namespace orvane::service::testing
