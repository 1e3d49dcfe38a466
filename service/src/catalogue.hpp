// What the table and procedure interfaces may name, read from the database catalogue once at
// start (after the migrations). A request naming anything else is refused before any SQL is
// built from it; only names taken from here ever reach SQL text, always quoted.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "outcome.hpp"
#include "pg.hpp"

namespace orvane::service {

struct TableColumn {
  std::string name;
  std::string type;  // the engine's own spelling, e.g. "timestamp with time zone"
};

struct TableInfo {
  std::string name;
  bool can_select = false, can_insert = false, can_update = false, can_delete = false;
  std::vector<TableColumn> columns;  // visible columns, in table order
  const TableColumn* column(const std::string& name) const;
};

struct ProcedureArg {
  std::string name;
  std::string type;
};

struct ProcedureInfo {
  std::string name;
  std::vector<ProcedureArg> args;
  size_t defaults = 0;  // the last `defaults` arguments may be left out
};

class Catalogue {
 public:
  static Outcome<Catalogue> load(PgConnection& connection);
  const TableInfo* table(const std::string& name) const;
  const ProcedureInfo* procedure(const std::string& name) const;
  std::vector<std::string> table_names() const;
  std::vector<std::string> procedure_names() const;

 private:
  std::map<std::string, TableInfo> tables_;
  std::map<std::string, ProcedureInfo> procedures_;
};

}  // namespace orvane::service
