/*
 * Applies the migrations one at a time, each in its own transaction. Each transaction first takes
 * a transaction-scoped advisory lock, then checks service.schema_versions for the version, runs
 * the SQL, records the version and commits. The versions table is created first, in its own
 * transaction under the same lock. The lock is released at commit or rollback, so servers starting
 * together take each step in turn, and whichever comes second finds the version already recorded
 * and skips it.
 */
#include "migrations.hpp"

namespace orvane::service {
namespace {

// Any fixed number: every server takes the same lock before it looks at the versions.
constexpr const char* kLock = "SELECT pg_advisory_xact_lock(7412001)";
constexpr const char* kVersionsTable =
    "CREATE SCHEMA IF NOT EXISTS service;"
    "CREATE TABLE IF NOT EXISTS service.schema_versions ("
    " version text PRIMARY KEY, applied_at timestamptz NOT NULL DEFAULT now())";

// Rolls back and ignores any failure of the rollback itself, so the caller gets the error that
// caused it rather than the rollback's own result.
Outcome<Done> rollback_with(PgConnection& connection, ApiError error) {
  (void)connection.exec_script(kRollback);
  return error;
}

// Answers true when this call applied the migration and false when it was already recorded. In
// that case it still rolls back, so the lock is released. Any other result is an error.
Outcome<bool> apply_one(PgConnection& connection, const Migration& migration) {
  if (auto began = connection.exec_script(kBegin); !began) return began.error();
  if (auto locked = connection.exec(kLock); !locked) {
    (void)rollback_with(connection, locked.error());
    return locked.error();
  }
  auto seen = connection.exec("SELECT 1 FROM service.schema_versions WHERE version = $1",
                              {migration.version});
  if (!seen) {
    (void)rollback_with(connection, seen.error());
    return seen.error();
  }
  if (seen->rows() > 0) {
    (void)connection.exec_script(kRollback);
    return false;
  }
  // Details gain the version, e.g. "migration 0003_notes_and_roots: <database details>", so the
  // log names the failing file.
  if (auto ran = connection.exec_script(migration.sql); !ran) {
    ApiError error = ran.error();
    error.details =
        "migration " + migration.version + (error.details.empty() ? "" : ": ") + error.details;
    (void)rollback_with(connection, error);
    return error;
  }
  if (auto recorded = connection.exec("INSERT INTO service.schema_versions (version) VALUES ($1)",
                                      {migration.version});
      !recorded) {
    (void)rollback_with(connection, recorded.error());
    return recorded.error();
  }
  // A failed commit returns its error with no rollback attempt.
  if (auto committed = connection.exec_script(kCommit); !committed) return committed.error();
  return true;
}

}  // namespace

Outcome<std::vector<std::string>> apply_migrations(PgConnection& connection,
                                                   const std::vector<Migration>& migrations) {
  // The versions table itself is created under the same lock.
  if (auto began = connection.exec_script(kBegin); !began) return began.error();
  if (auto locked = connection.exec(kLock); !locked) {
    (void)connection.exec_script(kRollback);
    return locked.error();
  }
  if (auto made = connection.exec_script(kVersionsTable); !made) {
    (void)connection.exec_script(kRollback);
    return made.error();
  }
  if (auto committed = connection.exec_script(kCommit); !committed) return committed.error();

  std::vector<std::string> applied;
  // Stops at the first failure. Migrations already committed stay applied, and the next start
  // resumes from the failing one, since recorded versions are skipped.
  for (const auto& migration : migrations) {
    auto outcome = apply_one(connection, migration);
    if (!outcome) return outcome.error();
    if (*outcome) applied.push_back(migration.version);
  }
  return applied;
}

}  // namespace orvane::service
