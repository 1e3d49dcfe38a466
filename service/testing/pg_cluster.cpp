/*
 * Builds a throwaway PostgreSQL cluster from the command-line tools. start finds initdb, makes a
 * private folder under /tmp, initializes a data directory in it and starts the server with pg_ctl,
 * each through run_program, wrapped in runuser when the process is root. The server listens only
 * on a Unix socket in that folder, which conninfo names as its host, and create_database connects
 * through it. The destructor stops the server only if start got that far, then deletes the folder,
 * so an early failure in start still removes what it made.
 */
#include "testing/pg_cluster.hpp"

#include <fcntl.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "pg.hpp"

extern char** environ;

namespace orvane::service::testing {

namespace fs = std::filesystem;

namespace {

constexpr const char* kNoPostgres = "PostgreSQL's initdb was not found";
constexpr const char* kInitFailed = "initdb failed";
constexpr const char* kStartFailed = "the PostgreSQL server did not start";

}  // namespace

std::string pg_bin(const std::string& program) {
  // The environment variable is taken as given, without checking that the program exists there.
  if (const char* dir = std::getenv("ORVANE_PG_BIN")) return std::string(dir) + "/" + program;
  for (const char* dir :
       {"/usr/lib/postgresql/15/bin", "/usr/lib/postgresql/16/bin", "/usr/local/bin", "/usr/bin"}) {
    std::string path = std::string(dir) + "/" + program;
    if (access(path.c_str(), X_OK) == 0) return path;
  }
  // A bare name is left to posix_spawnp's PATH search in run_program.
  return program;
}

namespace {

// As root the engine's programs run as the postgres user.
std::vector<std::string> as_owner(std::vector<std::string> argv) {
  if (geteuid() != 0) return argv;
  std::vector<std::string> wrapped = {"/usr/sbin/runuser", "-u", "postgres", "--"};
  wrapped.insert(wrapped.end(), argv.begin(), argv.end());
  return wrapped;
}

}  // namespace

int run_program(const std::vector<std::string>& argv, const std::string& log_file) {
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  std::string log = log_file.empty() ? "/dev/null" : log_file;
  // Standard output goes to the log (or /dev/null), opened for append, and standard error is made
  // a copy of it, so both land in one file.
  posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) < 0) return -1;
  // -1 covers a failed spawn, a failed wait and a program ended by a signal.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

Outcome<std::unique_ptr<PgCluster>> PgCluster::start(bool durable) {
  std::string initdb = pg_bin("initdb");
  if (access(initdb.c_str(), X_OK) != 0) return api_error(500, "no_postgres", kNoPostgres, initdb);
  char pattern[] = "/tmp/orvane-pg-XXXXXX";
  if (!mkdtemp(pattern)) return api_error(500, "no_folder", "mkdtemp failed");
  std::unique_ptr<PgCluster> cluster(new PgCluster(pattern));
  // Only as root, and only if a postgres user exists, is the folder handed over, so that initdb
  // run as that user can write into it.
  if (geteuid() == 0) {
    if (passwd* owner = getpwnam("postgres")) {
      if (chown(pattern, owner->pw_uid, owner->pw_gid) != 0) {
        return api_error(500, "no_folder", "chown of the cluster folder failed");
      }
    }
  }
  std::string data = cluster->folder_ + "/data";
  std::string log = cluster->folder_ + "/server.log";
  // Trust authentication with superuser postgres lets conninfo connect without a password;
  // --no-sync skips flushing the new files.
  if (run_program(as_owner({initdb, "-D", data, "-A", "trust", "-U", "postgres", "-E", "UTF8",
                            "--locale=C", "--no-sync"}),
                  "") != 0) {
    return api_error(500, "initdb_failed", kInitFailed, data);
  }
  // -k puts the socket in the cluster folder, and an empty listen_addresses opens no TCP port.
  std::string settings = "-k " + cluster->folder_ + " -c listen_addresses= -c max_connections=200";
  if (!durable) settings += " -c fsync=off -c synchronous_commit=off -c full_page_writes=off";
  if (run_program(as_owner({pg_bin("pg_ctl"), "-D", data, "-o", settings, "-l", log, "-w", "-t",
                            "60", "start"}),
                  "") != 0) {
    return api_error(500, "start_failed", kStartFailed, log);
  }
  cluster->running_ = true;
  return cluster;
}

std::string PgCluster::conninfo(const std::string& database) const {
  // A host that is an absolute path makes libpq use the Unix socket in that directory.
  return "host=" + folder_ + " user=postgres dbname=" + database;
}

Outcome<std::string> PgCluster::create_database(const std::string& name) {
  auto connection = PgConnection::open(conninfo());
  if (!connection) return connection.error();
  // The name is the caller's own constant, never outside input; quoted all the same.
  if (auto made = (*connection)->exec_script("CREATE DATABASE " + quote_identifier(name)); !made) {
    return made.error();
  }
  return conninfo(name);
}

PgCluster::~PgCluster() {
  // Immediate mode stops without waiting for clients, since the data is removed right after.
  if (running_) {
    (void)run_program(
        as_owner({pg_bin("pg_ctl"), "-D", folder_ + "/data", "-m", "immediate", "-w", "stop"}), "");
  }
  std::error_code ec;
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  fs::remove_all(folder_, ec);
}

}  // namespace orvane::service::testing
