// A thin layer over libpq: connections, a bounded pool, and statements whose values are
// always bound parameters. Engine errors keep their SQLSTATE and message.
#pragma once

#include <libpq-fe.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "outcome.hpp"

namespace orvane::service {

using Param = std::optional<std::string>;  // nullopt binds SQL NULL

// The transaction statements.
inline constexpr const char* kBegin = "BEGIN";
inline constexpr const char* kCommit = "COMMIT";
inline constexpr const char* kRollback = "ROLLBACK";

// One statement and its bound parameters.
struct Query {
  std::string sql;
  std::vector<Param> params;
};

// How many times this process has waited on the database: each exec, script and pipeline
// is one round trip, however many statements it carries.
uint64_t pg_round_trips();

class PgRows {
 public:
  explicit PgRows(PGresult* result) : result_(result, &PQclear) {}
  int rows() const { return PQntuples(result_.get()); }
  int columns() const { return PQnfields(result_.get()); }
  bool is_null(int row, int column) const { return PQgetisnull(result_.get(), row, column) != 0; }
  std::string_view at(int row, int column) const {
    return {PQgetvalue(result_.get(), row, column),
            static_cast<size_t>(PQgetlength(result_.get(), row, column))};
  }
  std::string text(int row, int column) const { return std::string(at(row, column)); }

 private:
  std::shared_ptr<PGresult> result_;
};

// The ApiError of a failed statement: HTTP status from the SQLSTATE class, the engine's code,
// message and detail.
ApiError error_from_engine(const PGresult* result, PGconn* connection);
int status_for_sqlstate(std::string_view sqlstate);

class PgConnection {
 public:
  static Outcome<std::unique_ptr<PgConnection>> open(const std::string& conninfo);
  ~PgConnection();
  PgConnection(const PgConnection&) = delete;
  PgConnection& operator=(const PgConnection&) = delete;

  Outcome<PgRows> exec(const std::string& sql, const std::vector<Param>& params = {});
  // Sends every query at once and waits once (libpq's pipeline mode): one round trip. The
  // queries form one transaction unless they hold their own BEGIN; it commits after the last
  // unless one fails, and then the engine skips the rest and rolls back what ran before.
  // Answers each query's rows, or the first failure with its query's index in `failed_at`.
  // Each statement text is prepared on the connection the first time it goes out (in the
  // same pipeline), so the engine parses and plans a request's fixed statements once per
  // connection rather than on every request.
  Outcome<std::vector<PgRows>> pipeline(const std::vector<Query>& queries,
                                        size_t* failed_at = nullptr);
  // Several statements without parameters (migrations); no values from outside ever go here.
  Outcome<Done> exec_script(const std::string& sql);
  bool healthy() const;
  bool reset();
  // True while a transaction is open or failed (the connection must not be reused as is).
  bool in_transaction() const;

 private:
  explicit PgConnection(PGconn* connection) : connection_(connection) {}
  // A fresh session at the engine: the statements prepared on the old one are gone.
  void reconnect();
  PGconn* connection_;
  // Statement text -> the name it is prepared under on this connection.
  std::unordered_map<std::string, std::string> prepared_;
  // Names handed out since the session began (a name never returns, even when its prepare
  // failed: the engine may hold it).
  size_t names_given_ = 0;
};

// A fixed number of connections shared by the request threads. borrow() waits at most the
// given time; a connection that broke is reopened before it is lent again.
class PgPool {
 public:
  PgPool(std::string conninfo, size_t size);
  // Opens every connection not yet open, all at once, so that no request pays for a
  // connection's start (a fork and a sign-in at the engine, several round trips): requests
  // arriving together would otherwise each open one. One that fails to open is left for
  // borrow() to open when it is needed. `warm` runs once on each new connection (so that its
  // engine process has loaded what the requests use). Answers how many are open and idle.
  size_t fill(const std::function<void(PgConnection&)>& warm = {});
  class Lease {
   public:
    Lease(PgPool* pool, std::unique_ptr<PgConnection> connection)
        : pool_(pool), connection_(std::move(connection)) {}
    Lease(Lease&&) = default;
    ~Lease();
    PgConnection& operator*() { return *connection_; }
    PgConnection* operator->() { return connection_.get(); }

   private:
    PgPool* pool_;
    std::unique_ptr<PgConnection> connection_;
  };
  Outcome<Lease> borrow(std::chrono::milliseconds wait);

 private:
  void give_back(std::unique_ptr<PgConnection> connection);
  std::string conninfo_;
  std::mutex mutex_;
  std::condition_variable available_;
  std::vector<std::unique_ptr<PgConnection>> idle_;
  size_t unopened_;
};

// Quotes an identifier the way the engine does. Only ever applied to names read from the
// catalogue, never to names taken from a request.
std::string quote_identifier(std::string_view name);

}  // namespace orvane::service
