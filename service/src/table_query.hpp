// Turns a table request (structured JSON: columns, filters of {column, op, value}, order,
// limit, rows, values) into one SQL statement and its bound parameters. Every column is
// checked against the catalogue first; a value is only ever a parameter, cast to the
// column's own type, so no text of a request becomes SQL.
#pragma once

#include <boost/json.hpp>
#include <string>
#include <vector>

#include "catalogue.hpp"
#include "outcome.hpp"
#include "pg.hpp"

namespace orvane::service {

struct Statement {
  std::string sql;  // answers one row per result row, each a JSON object in column 0
  std::vector<Param> params;
  int64_t offset = 0;  // a select's offset, where its answer starts
};

enum class TableAction { select, insert, update, remove };

inline constexpr size_t kMaxRowsPerRead = 1000;
inline constexpr size_t kMaxRowsPerWrite = 1000;

Outcome<Statement> build_table_statement(const TableInfo& table, TableAction action,
                                         const boost::json::object& request);

// The text a JSON value is bound as: strings as they are, null as SQL NULL, anything else
// as its JSON text (so numbers, booleans and jsonb values keep their meaning).
Param param_of(const boost::json::value& value);

}  // namespace orvane::service
