/*
 * Builds the lookup of tables and procedures from two catalogue queries, each giving one row per
 * visible column or per argument. Load folds those rows into name-keyed maps, so one table or
 * procedure collects all its rows into a single entry, and the lookups then answer null for any
 * name not loaded.
 */
#include "catalogue.hpp"

namespace orvane::service {
namespace {

// Only tables both listed in app.table_api and present in the data schema appear; a table with no
// visible column gives no row and so no entry.
constexpr const char* kTables =
    "SELECT t.table_name, t.can_select, t.can_insert, t.can_update, t.can_delete, a.attname,"
    "       format_type(a.atttypid, a.atttypmod)"
    "  FROM app.table_api t"
    "  JOIN pg_namespace n ON n.nspname = 'data'"
    "  JOIN pg_class c ON c.relnamespace = n.oid AND c.relname = t.table_name"
    "  JOIN pg_attribute a ON a.attrelid = c.oid AND a.attnum > 0 AND NOT a.attisdropped"
    " WHERE NOT (a.attname = ANY (t.hidden_columns))"
    " ORDER BY t.table_name, a.attnum";

// The left lateral join keeps a procedure without arguments as one row whose argument name is
// null.
constexpr const char* kProcedures =
    "SELECT p.proname, p.pronargdefaults, a.name, format_type(a.typ, NULL)"
    "  FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace AND n.nspname = 'api'"
    "  LEFT JOIN LATERAL unnest(p.proargnames, p.proargtypes::oid[]) WITH ORDINALITY"
    "       AS a(name, typ, ord) ON true"
    " WHERE p.prokind = 'f'"
    " ORDER BY p.proname, a.ord";

}  // namespace

const TableColumn* TableInfo::column(const std::string& wanted) const {
  for (const auto& c : columns) {
    if (c.name == wanted) return &c;
  }
  return nullptr;
}

Outcome<Catalogue> Catalogue::load(PgConnection& connection) {
  Catalogue catalogue;
  auto tables = connection.exec(kTables);
  if (!tables) return tables.error();
  for (int row = 0; row < tables->rows(); ++row) {
    // The first row of a table creates its entry and later rows reuse it; the flags are rewritten
    // with the same values each time, and the ordering by attnum keeps columns in table order.
    auto& info = catalogue.tables_[tables->text(row, 0)];
    info.name = tables->text(row, 0);
    info.can_select = tables->at(row, 1) == "t";
    info.can_insert = tables->at(row, 2) == "t";
    info.can_update = tables->at(row, 3) == "t";
    info.can_delete = tables->at(row, 4) == "t";
    info.columns.push_back({tables->text(row, 5), tables->text(row, 6)});
  }
  auto procedures = connection.exec(kProcedures);
  if (!procedures) return procedures.error();
  for (int row = 0; row < procedures->rows(); ++row) {
    auto& info = catalogue.procedures_[procedures->text(row, 0)];
    info.name = procedures->text(row, 0);
    info.defaults = std::stoul(procedures->text(row, 1));
    // Skips the null row of a procedure without arguments, leaving its argument list empty.
    if (!procedures->is_null(row, 2)) {
      info.args.push_back({procedures->text(row, 2), procedures->text(row, 3)});
    }
  }
  return catalogue;
}

const TableInfo* Catalogue::table(const std::string& name) const {
  auto found = tables_.find(name);
  return found == tables_.end() ? nullptr : &found->second;
}

const ProcedureInfo* Catalogue::procedure(const std::string& name) const {
  auto found = procedures_.find(name);
  return found == procedures_.end() ? nullptr : &found->second;
}

// The map keeps names sorted, so both name lists come out in alphabetical order.
std::vector<std::string> Catalogue::table_names() const {
  std::vector<std::string> names;
  for (const auto& [name, info] : tables_) names.push_back(name);
  return names;
}

std::vector<std::string> Catalogue::procedure_names() const {
  std::vector<std::string> names;
  for (const auto& [name, info] : procedures_) names.push_back(name);
  return names;
}

}  // namespace orvane::service
