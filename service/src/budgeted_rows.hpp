// A table read under a byte budget. The engine itself stops the answer between rows before
// it would pass the budget, so only the rows answered cross the wire, and their JSON text is
// kept as the engine wrote it (never parsed and written again). A cut answer is 206 with
// `Content-Range: <first>-<last>/*` (offsets of its rows); the same read with `offset`
// last + 1 goes on.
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

// The select `statement` answering only the rows that fit in `budget` as a JSON array, each
// row's JSON text with whether another row follows it. At least one row is answered
// whatever its size, so every row can be read.
Statement within_budget(const Statement& statement, size_t budget);

// The answer of a statement made by within_budget.
BudgetedRows budgeted_rows(const PgRows& rows);

HttpResponse budgeted_response(const BudgetedRows& answer, int64_t offset);

}  // namespace orvane::service
