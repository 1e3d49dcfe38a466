// The schema as numbered SQL files (service/sql), compiled into the server and applied in
// order at start. Each runs in its own transaction under an advisory lock, so several servers
// starting against one database apply each file once.
#pragma once

#include <string>
#include <vector>

#include "outcome.hpp"
#include "pg.hpp"

namespace orvane::service {

struct Migration {
  std::string version;  // the file name without ".sql", e.g. "0003_notes_and_roots"
  std::string sql;
};

const std::vector<Migration>& embedded_migrations();

// Applies every migration not yet recorded in service.schema_versions; answers the versions
// applied by this call.
Outcome<std::vector<std::string>> apply_migrations(PgConnection& connection,
                                                   const std::vector<Migration>& migrations);

}  // namespace orvane::service
