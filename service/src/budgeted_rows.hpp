// A table read under a byte budget. The rows come through a cursor, one at a time, and their
// JSON text is kept as the engine wrote it (never parsed and written again); the answer stops
// between rows before it would pass the budget, so a read of many large notes never holds
// more than one budget at once. A cut answer is 206 with `Content-Range: <first>-<last>/*`
// (offsets of its rows); the same read with `offset` last + 1 goes on.
#pragma once

#include <cstdint>
#include <string>

#include "http_server.hpp"
#include "outcome.hpp"
#include "pg.hpp"
#include "table_query.hpp"

namespace orvane::service {

struct BudgetedRows {
  std::string text;  // a JSON array
  size_t rows = 0;
  bool cut = false;  // more rows follow
};

// Runs the select `statement` in the open transaction. At least one row is answered whatever
// its size, so every row can be read.
Outcome<BudgetedRows> read_within_budget(PgConnection& db, const Statement& statement,
                                         size_t budget);

HttpResponse budgeted_response(const BudgetedRows& answer, int64_t offset);

}  // namespace orvane::service
