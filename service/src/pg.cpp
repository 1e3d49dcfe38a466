/*
 * Wraps libpq. PgConnection runs single statements, parameterless scripts and pipelined batches,
 * and turns engine failures into ApiError through status_for_sqlstate. PgPool shares connections
 * among threads under one mutex and condition variable. It keeps idle connections plus a count of
 * slots not yet open: borrow lends an idle one or opens a slot, and a Lease's destructor returns
 * the connection through give_back. pipeline caches prepared-statement names per connection;
 * reconnect discards that cache whenever the session is replaced. Every exec, script and pipeline
 * bumps the process-wide round-trip counter.
 */
#include "pg.hpp"

#include <atomic>
#include <thread>
#include <utility>

namespace orvane::service {
namespace {

constexpr const char* kConnectionLost = "The database connection was lost";
constexpr const char* kPoolBusy = "The service is busy; try again";
constexpr const char* kConnectFailed = "Could not connect to the database";

constexpr const char* kPipelineBroken = "The database did not answer every statement";
// Statement texts prepared per connection at most; past it the others go unprepared (the
// requests' statements are of a few shapes, so this is never reached in practice).
constexpr size_t kMostPrepared = 256;

// Atomic because request threads each count their own round trips.
std::atomic<uint64_t> round_trips{0};

// The pointers alias the strings in params, so params must outlive every use of the result.
// nullopt becomes nullptr, which libpq binds as SQL NULL.
std::vector<const char*> values_of(const std::vector<Param>& params) {
  std::vector<const char*> values;
  values.reserve(params.size());
  for (const auto& p : params) values.push_back(p ? p->c_str() : nullptr);
  return values;
}

// libpq messages end in a newline; trailing newlines and spaces are cut.
std::string trimmed(const char* text) {
  std::string out = text ? text : "";
  while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
  return out;
}

}  // namespace

uint64_t pg_round_trips() { return round_trips.load(); }

// Order matters: specific codes come before their class, e.g. "23505" gives 409 before the "23"
// class would give 400, and "57014" gives 504 before "57" would give 503.
int status_for_sqlstate(std::string_view code) {
  if (code == "42501") return 403;
  if (code == "42P01" || code == "42883" || code == "P0002") return 404;
  if (code == "23505" || code == "55000" || code == "40001" || code == "40P01") return 409;
  if (code.starts_with("22") || code.starts_with("23") || code.starts_with("42")) return 400;
  if (code == "P0001") return 400;
  if (code == "57014") return 504;
  if (code.starts_with("08") || code.starts_with("53") || code.starts_with("57")) return 503;
  return 500;
}

// No SQLSTATE means the connection failed rather than the statement, so the answer is 503 "08006"
// with libpq's connection message as details.
ApiError error_from_engine(const PGresult* result, PGconn* connection) {
  const char* state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
  if (!state) {
    return api_error(503, "08006", kConnectionLost, trimmed(PQerrorMessage(connection)));
  }
  std::string code = state;
  std::string message = trimmed(PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY));
  std::string details = trimmed(PQresultErrorField(result, PG_DIAG_MESSAGE_DETAIL));
  return api_error(status_for_sqlstate(code), code, message, details);
}

Outcome<std::unique_ptr<PgConnection>> PgConnection::open(const std::string& conninfo) {
  PGconn* connection = PQconnectdb(conninfo.c_str());
  // PQconnectdb answers an object even on failure, and it must still be freed with PQfinish.
  if (PQstatus(connection) != CONNECTION_OK) {
    ApiError error = api_error(503, "08001", kConnectFailed, trimmed(PQerrorMessage(connection)));
    PQfinish(connection);
    return error;
  }
  // Notices (such as "already exists, skipping") are not errors and not ours to print.
  PQsetNoticeProcessor(
      connection, [](void*, const char*) {}, nullptr);
  // The constructor is private, so std::make_unique cannot reach it.
  return std::unique_ptr<PgConnection>(new PgConnection(connection));
}

PgConnection::~PgConnection() { PQfinish(connection_); }

Outcome<PgRows> PgConnection::exec(const std::string& sql, const std::vector<Param>& params) {
  ++round_trips;
  auto values = values_of(params);
  PGresult* result = PQexecParams(connection_, sql.c_str(), static_cast<int>(values.size()),
                                  nullptr, values.data(), nullptr, nullptr, 0);
  // A null result (no memory, or no connection) is handled as a fatal error and goes through
  // error_from_engine with no SQLSTATE.
  ExecStatusType status = result ? PQresultStatus(result) : PGRES_FATAL_ERROR;
  // On success, PgRows takes ownership of result and clears it when the last copy goes.
  if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) return PgRows(result);
  ApiError error = error_from_engine(result, connection_);
  PQclear(result);
  return error;
}

Outcome<std::vector<PgRows>> PgConnection::pipeline(const std::vector<Query>& queries,
                                                    size_t* failed_at) {
  ++round_trips;
  // Entering pipeline mode fails unless the connection is idle; the error then carries libpq's
  // connection message.
  if (!PQenterPipelineMode(connection_)) return error_from_engine(nullptr, connection_);
  // Per query: the name it runs under, and whether it is prepared in this pipeline first.
  struct Sent {
    std::string name;
    bool preparing = false;
  };
  // sent_as[i] describes queries[i]; an empty name means the query is sent unprepared.
  std::vector<Sent> sent_as(queries.size());
  bool sent = true;
  for (size_t i = 0; i < queries.size() && sent; ++i) {
    const auto& query = queries[i];
    auto values = values_of(query.params);
    int count = static_cast<int>(values.size());
    auto known = prepared_.find(query.sql);
    if (known != prepared_.end()) {
      sent_as[i].name = known->second;
    } else if (names_given_ < kMostPrepared) {
      sent_as[i].name = "orvane_" + std::to_string(++names_given_);
      sent_as[i].preparing = true;
      // Two queries of one pipeline with the same new text: the first prepares it.
      for (size_t j = 0; j < i; ++j) {
        if (sent_as[j].preparing && queries[j].sql == query.sql) {
          --names_given_;
          sent_as[i] = {sent_as[j].name, false};
          break;
        }
      }
      if (sent_as[i].preparing) {
        sent = PQsendPrepare(connection_, sent_as[i].name.c_str(), query.sql.c_str(), count,
                             nullptr) != 0;
      }
    }
    if (!sent) break;
    sent = sent_as[i].name.empty()
               ? PQsendQueryParams(connection_, query.sql.c_str(), count, nullptr, values.data(),
                                   nullptr, nullptr, 0) != 0
               : PQsendQueryPrepared(connection_, sent_as[i].name.c_str(), count, values.data(),
                                     nullptr, nullptr, 0) != 0;
  }
  // If sending, syncing or flushing fails, the queued work cannot be completed. The error is read
  // before reconnect, which resets the session and its prepared names.
  if (!sent || !PQpipelineSync(connection_) || PQflush(connection_) != 0) {
    ApiError error = error_from_engine(nullptr, connection_);
    // Whatever was queued is of no use now; a fresh connection is in a known state.
    reconnect();
    return error;
  }
  std::vector<PgRows> answers;
  std::optional<ApiError> failure;
  bool broken = false;
  // One result (then a null) per prepare and per query, in the order they were sent. A
  // skipped one (after a failure) answers PGRES_PIPELINE_ABORTED.
  auto next = [&](size_t index) -> PGresult* {
    PGresult* result = PQgetResult(connection_);
    if (!result) {
      broken = true;
      return nullptr;
    }
    ExecStatusType status = PQresultStatus(result);
    bool ok = status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
    if (!ok) {
      // Only the first real failure is kept, with its query's index (a failed prepare reports its
      // query's index too). PIPELINE_ABORTED results are skipped consequences, not failures.
      if (!failure && status != PGRES_PIPELINE_ABORTED) {
        failure = error_from_engine(result, connection_);
        if (failed_at) *failed_at = index;
      }
      PQclear(result);
      result = nullptr;
    }
    // Each result must be followed by a null; a second result means the stream is out of step, so
    // the pipeline is marked broken.
    if (PGresult* extra = PQgetResult(connection_)) {
      PQclear(extra);
      broken = true;
    }
    return result;
  };
  for (size_t i = 0; i < queries.size() && !broken; ++i) {
    if (sent_as[i].preparing) {
      // A name is cached only after its prepare succeeds. A failed prepare leaves names_given_ as
      // it is, so that name is never handed out again.
      if (PGresult* prepared = next(i)) {
        PQclear(prepared);
        prepared_.emplace(queries[i].sql, sent_as[i].name);
      }
      if (broken) break;
    }
    // A failed query adds no answer; answers is only returned when nothing failed, so it then
    // lines up with queries.
    if (PGresult* result = next(i)) answers.emplace_back(result);
  }
  // Then the sync point, where an implicit transaction commits; a failure there (a deferred
  // check) comes first.
  while (!broken) {
    PGresult* result = PQgetResult(connection_);
    if (!result) {
      broken = true;
      break;
    }
    ExecStatusType status = PQresultStatus(result);
    if (status == PGRES_PIPELINE_SYNC) {
      PQclear(result);
      break;
    }
    if (!failure) {
      failure = error_from_engine(result, connection_);
      // A failure at the sync point (e.g. a deferred check at commit) is reported with failed_at
      // equal to queries.size(), one past the last query.
      if (failed_at) *failed_at = queries.size();
    }
    PQclear(result);
  }
  // A broken stream, or being unable to leave pipeline mode, leaves the connection in an unknown
  // state, so it is reset. An earlier engine failure still takes precedence in the answer.
  if (broken || !PQexitPipelineMode(connection_)) {
    reconnect();
    if (!failure) failure = api_error(503, "08006", kConnectionLost, kPipelineBroken);
  }
  if (failure) return *failure;
  return answers;
}

// PQreset reopens with the same conninfo. The new session has no prepared statements, so the cache
// and the name counter start over.
void PgConnection::reconnect() {
  PQreset(connection_);
  prepared_.clear();
  names_given_ = 0;
}

Outcome<Done> PgConnection::exec_script(const std::string& sql) {
  ++round_trips;
  // PQexec answers only the last result; a failing statement stops the script, and its result is
  // the one checked here.
  PGresult* result = PQexec(connection_, sql.c_str());
  ExecStatusType status = result ? PQresultStatus(result) : PGRES_FATAL_ERROR;
  if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) {
    PQclear(result);
    return Done{};
  }
  ApiError error = error_from_engine(result, connection_);
  PQclear(result);
  return error;
}

bool PgConnection::healthy() const { return PQstatus(connection_) == CONNECTION_OK; }

bool PgConnection::reset() {
  reconnect();
  return healthy();
}

// Anything but idle counts: active, inside a block, failed, or unknown on a broken connection.
bool PgConnection::in_transaction() const {
  PGTransactionStatusType status = PQtransactionStatus(connection_);
  return status != PQTRANS_IDLE;
}

// Every slot starts unopened until fill or borrow opens it.
PgPool::PgPool(std::string conninfo, size_t size)
    : conninfo_(std::move(conninfo)), unopened_(size) {}

// Claims all unopened slots under the lock, so a concurrent borrow cannot open them too, then
// opens them in parallel. Each thread writes only its own index of opened, so no lock is needed
// there. Connections that fail to open, or that warm leaves unhealthy or inside a transaction, go
// back to the unopened count.
size_t PgPool::fill(const std::function<void(PgConnection&)>& warm) {
  size_t missing;
  {
    std::lock_guard lock(mutex_);
    missing = unopened_;
    unopened_ = 0;
  }
  std::vector<std::unique_ptr<PgConnection>> opened(missing);
  {
    std::vector<std::jthread> openers;
    // The jthreads join when this scope ends, so opened is complete before it is read below.
    for (size_t i = 0; i < missing; ++i) {
      openers.emplace_back([&, i] {
        auto connection = PgConnection::open(conninfo_);
        if (!connection) return;
        if (warm) warm(**connection);
        if ((*connection)->healthy() && !(*connection)->in_transaction()) {
          opened[i] = std::move(*connection);
        }
      });
    }
  }
  std::lock_guard lock(mutex_);
  for (auto& connection : opened) {
    if (connection) {
      idle_.push_back(std::move(connection));
    } else {
      ++unopened_;
    }
  }
  available_.notify_all();
  // The count includes connections that were already idle before this call.
  return idle_.size();
}

PgPool::Lease::~Lease() {
  // A moved-from Lease holds no connection and gives nothing back.
  if (pool_ && connection_) pool_->give_back(std::move(connection_));
}

Outcome<PgPool::Lease> PgPool::borrow(std::chrono::milliseconds wait) {
  std::unique_lock lock(mutex_);
  // Wakes when a connection is idle or a slot can be opened. Timing out answers 503 "53300".
  if (!available_.wait_for(lock, wait, [&] { return !idle_.empty() || unopened_ > 0; })) {
    return api_error(503, "53300", kPoolBusy);
  }
  if (!idle_.empty()) {
    auto connection = std::move(idle_.back());
    idle_.pop_back();
    lock.unlock();
    // Health checks and resets are network work, so they run outside the lock. If the reset fails,
    // the slot returns to unopened and one waiter is woken to try.
    if (!connection->healthy() && !connection->reset()) {
      std::lock_guard relock(mutex_);
      ++unopened_;
      available_.notify_one();
      return api_error(503, "08006", kConnectionLost);
    }
    return Lease(this, std::move(connection));
  }
  // The slot is reserved before unlocking so that parallel borrows cannot open more than size
  // connections. It is released again if the open fails.
  --unopened_;
  lock.unlock();
  auto opened = PgConnection::open(conninfo_);
  if (!opened) {
    std::lock_guard relock(mutex_);
    ++unopened_;
    available_.notify_one();
    return opened.error();
  }
  return Lease(this, std::move(opened.value()));
}

void PgPool::give_back(std::unique_ptr<PgConnection> connection) {
  // A connection left inside a transaction (a request that ended early) is rolled back first.
  if (connection->in_transaction()) (void)connection->exec_script(kRollback);
  std::lock_guard lock(mutex_);
  if (connection->healthy()) {
    idle_.push_back(std::move(connection));
  } else {
    // A broken connection is dropped and its slot becomes openable again by borrow.
    ++unopened_;
  }
  available_.notify_one();
}

// Wraps in double quotes and doubles any embedded quote, e.g. a"b becomes "a""b".
std::string quote_identifier(std::string_view name) {
  std::string out = "\"";
  for (char c : name) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
  return out;
}

}  // namespace orvane::service
