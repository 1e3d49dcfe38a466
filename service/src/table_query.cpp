/*
 * Builds one parameterised PostgreSQL statement for a table request. build_table_statement picks a
 * builder by action; each builder looks up every named column with table.column before quoting its
 * name into SQL, and sends every value through a Builder, whose bind appends a parameter and
 * returns its numbered placeholder with a cast. A select wraps its projection in to_jsonb so each
 * answer row is one JSON text; inserts, updates and deletes are wrapped by wrap_returning to
 * answer their changed rows the same way. A malformed request yields a 400 ApiError instead of a
 * statement.
 */
#include "table_query.hpp"

#include <cstdint>
#include <map>
#include <set>

namespace orvane::service {

namespace json = boost::json;

namespace {

constexpr const char* kUnknownColumn = "column does not exist";
constexpr const char* kBadRequest = "The table request is not valid";
constexpr const char* kFilterNeeded = "An update or delete needs at least one filter";
constexpr const char* kRowsDiffer = "Every inserted row must name the same columns";

// SQLSTATE 22023 (invalid parameter value) marks every malformed request; 42703 below is the
// undefined-column code.
ApiError bad(std::string details) {
  return api_error(400, "22023", kBadRequest, std::move(details));
}

ApiError unknown_column(const TableInfo& table, const std::string& column) {
  return api_error(400, "42703", kUnknownColumn,
                   "column \"" + column + "\" of table \"" + table.name + "\" is not available");
}

// The placeholder number is the count after the push, so the first bind gives "$1::type" and the
// second "$2::type"; the text may place them in any order as long as the numbers match.
struct Builder {
  std::vector<Param> params;
  std::string bind(Param value, const std::string& type) {
    params.push_back(std::move(value));
    return "$" + std::to_string(params.size()) + "::" + type;
  }
};

// Every table is addressed in the data schema, its name quoted.
std::string target_of(const TableInfo& table) { return "data." + quote_identifier(table.name); }

// The projection of visible columns; wraps a data-changing statement's RETURNING rows too.
std::string projection(const TableInfo& table, const std::vector<const TableColumn*>& columns) {
  // An empty selection falls back to every catalogue column, each listed by quoted name.
  std::string out;
  for (const auto* column : columns.empty() ? std::vector<const TableColumn*>{} : columns) {
    if (!out.empty()) out += ", ";
    out += quote_identifier(column->name);
  }
  if (out.empty()) {
    for (const auto& column : table.columns) {
      if (!out.empty()) out += ", ";
      out += quote_identifier(column.name);
    }
  }
  return out;
}

Outcome<std::vector<const TableColumn*>> selected_columns(const TableInfo& table,
                                                          const json::object& request) {
  std::vector<const TableColumn*> columns;
  const auto* list = request.if_contains("columns");
  // An absent or null list means every column.
  if (!list || list->is_null()) return columns;
  if (!list->is_array()) return bad("columns must be a list of column names");
  for (const auto& item : list->as_array()) {
    if (!item.is_string()) return bad("columns must be a list of column names");
    std::string name(item.as_string());
    const auto* column = table.column(name);
    if (!column) return unknown_column(table, name);
    columns.push_back(column);
  }
  return columns;
}

Outcome<std::string> where_clause(const TableInfo& table, const json::object& request,
                                  Builder& builder, const std::string& qualifier) {
  const auto* filters = request.if_contains("filters");
  if (!filters || filters->is_null()) return std::string();
  if (!filters->is_array()) return bad("filters must be a list of {column, op, value}");
  std::string out;
  for (const auto& item : filters->as_array()) {
    if (!item.is_object()) return bad("filters must be a list of {column, op, value}");
    const auto& filter = item.as_object();
    const auto* column_name = filter.if_contains("column");
    const auto* op_value = filter.if_contains("op");
    if (!column_name || !column_name->is_string() || !op_value || !op_value->is_string()) {
      return bad("each filter needs a column and an op");
    }
    std::string name(column_name->as_string());
    const auto* column = table.column(name);
    if (!column) return unknown_column(table, name);
    std::string op(op_value->as_string());
    // A missing value reads as null, so eq without a value is refused and is without one means IS
    // NULL.
    json::value value = filter.contains("value") ? filter.at("value") : json::value(nullptr);
    // The qualifier is "x." for updates and deletes; the update also joins r, which has the same
    // column names, so a bare name there would be ambiguous.
    std::string lhs = qualifier + quote_identifier(column->name);
    std::string condition;
    if (op == "eq" || op == "neq" || op == "lt" || op == "lte" || op == "gt" || op == "gte") {
      static const std::map<std::string, std::string> symbols = {
          {"eq", "="}, {"neq", "<>"}, {"lt", "<"}, {"lte", "<="}, {"gt", ">"}, {"gte", ">="}};
      // SQL's = NULL is never true, so null comparisons are sent to is and not_is instead.
      if (value.is_null()) return bad("use the op \"is\" to compare with null");
      condition = lhs + " " + symbols.at(op) + " " + builder.bind(param_of(value), column->type);
    } else if (op == "like" || op == "ilike") {
      if (!value.is_string()) return bad("like and ilike take a text pattern");
      // The column is cast to text so a pattern can match numbers or dates too; the pattern itself
      // is bound as text, not as the column type.
      condition = lhs + "::text " + (op == "like" ? "LIKE " : "ILIKE ") +
                  builder.bind(param_of(value), "text");
    } else if (op == "in") {
      if (!value.is_array()) return bad("in takes a list of values");
      // The list is bound once as jsonb and expanded in SQL, so [1, 2] on an integer column costs
      // one parameter, is split into the texts "1" and "2" and cast to integer[], however long the
      // list.
      if (value.as_array().size() > kMaxRowsPerRead) return bad("in takes at most 1000 values");
      condition = lhs + " = ANY (ARRAY(SELECT jsonb_array_elements_text(" +
                  builder.bind(json::serialize(value), "jsonb") + "))::" + column->type + "[])";
    } else if (op == "is") {
      if (value.is_null()) {
        condition = lhs + " IS NULL";
      } else if (value.is_bool()) {
        condition = lhs + (value.as_bool() ? " IS TRUE" : " IS FALSE");
      } else {
        return bad("is takes null, true or false");
      }
    } else if (op == "not_is") {
      if (!value.is_null()) return bad("not_is takes null");
      condition = lhs + " IS NOT NULL";
    } else {
      return bad("unknown filter op \"" + op + "\"");
    }
    // Filters join only with AND; the first one opens the WHERE, so an empty list leaves the
    // clause empty.
    out += out.empty() ? " WHERE " : " AND ";
    out += condition;
  }
  return out;
}

Outcome<std::string> order_clause(const TableInfo& table, const json::object& request) {
  const auto* order = request.if_contains("order");
  if (!order || order->is_null()) return std::string();
  if (!order->is_array()) return bad("order must be a list of {column, ascending}");
  std::string out;
  for (const auto& item : order->as_array()) {
    if (!item.is_object() || !item.as_object().contains("column") ||
        !item.at("column").is_string()) {
      return bad("order must be a list of {column, ascending}");
    }
    std::string name(item.at("column").as_string());
    const auto* column = table.column(name);
    if (!column) return unknown_column(table, name);
    bool ascending = true;
    if (const auto* asc = item.as_object().if_contains("ascending")) {
      if (!asc->is_bool()) return bad("ascending must be true or false");
      ascending = asc->as_bool();
    }
    out += out.empty() ? " ORDER BY " : ", ";
    // Columns sort in the order given, each ascending unless ascending is false.
    out += quote_identifier(column->name) + (ascending ? " ASC" : " DESC");
  }
  return out;
}

Outcome<int64_t> count_of(const json::object& request, const char* key, int64_t fallback,
                          int64_t max) {
  const auto* value = request.if_contains(key);
  if (!value || value->is_null()) return fallback;
  // Only JSON integers pass; 10.0 or "10" is refused.
  if (!value->is_int64() && !value->is_uint64()) {
    return bad(std::string(key) + " must be a whole number");
  }
  // A uint64 above INT64_MAX turns negative in this conversion and is then refused by the range
  // check.
  int64_t n = value->is_int64() ? value->as_int64() : static_cast<int64_t>(value->as_uint64());
  if (n < 0 || n > max) return bad(std::string(key) + " is out of range");
  return n;
}

std::string wrap_returning(const TableInfo& table, const std::string& changing,
                           const std::vector<const TableColumn*>& columns) {
  // x is the alias every changing statement gives its target, so RETURNING x.* is the whole
  // changed row, and the outer select turns each into one JSON text as a select does.
  return "WITH w AS (" + changing + " RETURNING x.*) SELECT to_jsonb(t)::text FROM (SELECT " +
         projection(table, columns) + " FROM w) t";
}

Outcome<Statement> build_select(const TableInfo& table, const json::object& request) {
  Builder builder;
  auto columns = selected_columns(table, request);
  if (!columns) return columns.error();
  auto where = where_clause(table, request, builder, "");
  if (!where) return where.error();
  auto order = order_clause(table, request);
  if (!order) return order.error();
  // The limit defaults to kMaxRowsPerRead and may not exceed it; asking for more is an error, not
  // a shorter page.
  auto limit = count_of(request, "limit", kMaxRowsPerRead, kMaxRowsPerRead);
  if (!limit) return limit.error();
  // The offset is also carried in the Statement so the caller knows where the answered rows start.
  auto offset = count_of(request, "offset", 0, INT64_MAX);
  if (!offset) return offset.error();
  // Limit and offset are checked integers, so they are the only numbers written into the SQL text
  // rather than bound.
  std::string sql = "SELECT to_jsonb(t)::text FROM (SELECT " + projection(table, *columns) +
                    " FROM " + target_of(table) + *where + *order + " LIMIT " +
                    std::to_string(*limit) + " OFFSET " + std::to_string(*offset) + ") t";
  return Statement{sql, std::move(builder.params), *offset};
}

Outcome<Statement> build_insert(const TableInfo& table, const json::object& request) {
  const auto* rows = request.if_contains("rows");
  if (!rows || !rows->is_array() || rows->as_array().empty()) {
    return bad("rows must be a non-empty list of objects");
  }
  if (rows->as_array().size() > kMaxRowsPerWrite) return bad("at most 1000 rows per insert");
  // Each row's key set must equal the first row's; jsonb_populate_recordset gives NULL for a key a
  // row lacks, so mixed rows would write NULL into columns other rows named.
  std::set<std::string> keys;
  bool first = true;
  for (const auto& row : rows->as_array()) {
    if (!row.is_object()) return bad("rows must be a non-empty list of objects");
    std::set<std::string> these;
    for (const auto& field : row.as_object()) these.insert(std::string(field.key()));
    if (first) {
      keys = these;
      first = false;
    } else if (these != keys) {
      return bad(kRowsDiffer);
    }
  }
  if (keys.empty()) return bad("rows must name at least one column");
  std::vector<const TableColumn*> written;
  // keys is a std::set, so the column list comes out sorted by name, not in the order the rows
  // gave.
  for (const auto& key : keys) {
    const auto* column = table.column(key);
    if (!column) return unknown_column(table, key);
    written.push_back(column);
  }
  std::string names;
  for (const auto* column : written) {
    if (!names.empty()) names += ", ";
    names += quote_identifier(column->name);
  }
  Builder builder;
  // The whole rows array is one jsonb parameter; jsonb_populate_recordset reads it as records of
  // the table's own row type, so each value takes its column's type there.
  std::string sql = "INSERT INTO " + target_of(table) + " AS x (" + names + ") SELECT " + names +
                    " FROM jsonb_populate_recordset(NULL::" + target_of(table) + ", " +
                    builder.bind(json::serialize(*rows), "jsonb") + ")";
  if (const auto* upsert = request.if_contains("onConflict"); upsert && !upsert->is_null()) {
    if (!upsert->is_array() || upsert->as_array().empty()) {
      return bad("onConflict must be a list of column names");
    }
    std::string targets;
    std::set<std::string> conflict_names;
    for (const auto& item : upsert->as_array()) {
      if (!item.is_string()) return bad("onConflict must be a list of column names");
      std::string name(item.as_string());
      const auto* column = table.column(name);
      if (!column) return unknown_column(table, name);
      conflict_names.insert(name);
      if (!targets.empty()) targets += ", ";
      targets += quote_identifier(column->name);
    }
    std::string updates;
    for (const auto* column : written) {
      // Conflict columns are not overwritten; when every written column is a conflict target
      // nothing is left to set and the statement becomes DO NOTHING, which returns no row for a
      // conflicting insert.
      if (conflict_names.count(column->name)) continue;
      if (!updates.empty()) updates += ", ";
      updates += quote_identifier(column->name) + " = EXCLUDED." + quote_identifier(column->name);
    }
    sql += " ON CONFLICT (" + targets + ")" +
           (updates.empty() ? std::string(" DO NOTHING") : " DO UPDATE SET " + updates);
  }
  return Statement{wrap_returning(table, sql, {}), std::move(builder.params)};
}

Outcome<Statement> build_update(const TableInfo& table, const json::object& request) {
  const auto* values = request.if_contains("values");
  if (!values || !values->is_object() || values->as_object().empty()) {
    return bad("values must be an object of column values");
  }
  Builder builder;
  // The values object is bound first, as $1, so filters bound later by where_clause number from
  // $2; example: values {"a":1} with one eq filter gives $1::jsonb and $2 cast to that column's
  // type.
  std::string record = builder.bind(json::serialize(*values), "jsonb");
  std::string sets;
  for (const auto& field : values->as_object()) {
    std::string name(field.key());
    const auto* column = table.column(name);
    if (!column) return unknown_column(table, name);
    if (!sets.empty()) sets += ", ";
    // Each column reads from r, the values record in the table's row type, so its value arrives
    // already in the column's type.
    sets += quote_identifier(column->name) + " = r." + quote_identifier(column->name);
  }
  auto where = where_clause(table, request, builder, "x.");
  if (!where) return where.error();
  // An update or delete without a filter would touch every row, so it is refused before any SQL is
  // built.
  if (where->empty()) return bad(kFilterNeeded);
  std::string sql = "UPDATE " + target_of(table) + " AS x SET " + sets +
                    " FROM jsonb_populate_record(NULL::" + target_of(table) + ", " + record +
                    ") AS r" + *where;
  return Statement{wrap_returning(table, sql, {}), std::move(builder.params)};
}

Outcome<Statement> build_delete(const TableInfo& table, const json::object& request) {
  Builder builder;
  auto where = where_clause(table, request, builder, "x.");
  if (!where) return where.error();
  if (where->empty()) return bad(kFilterNeeded);
  std::string sql = "DELETE FROM " + target_of(table) + " AS x" + *where;
  return Statement{wrap_returning(table, sql, {}), std::move(builder.params)};
}

}  // namespace

// Example: "abc" binds as abc, 5 as 5, true as true and {"a":1} as {"a":1}; the placeholder's cast
// then gives the text its type.
Param param_of(const json::value& value) {
  if (value.is_null()) return std::nullopt;
  if (value.is_string()) return std::string(value.as_string());
  return json::serialize(value);
}

Outcome<Statement> build_table_statement(const TableInfo& table, TableAction action,
                                         const json::object& request) {
  switch (action) {
    case TableAction::select:
      return build_select(table, request);
    case TableAction::insert:
      return build_insert(table, request);
    case TableAction::update:
      return build_update(table, request);
    case TableAction::remove:
      return build_delete(table, request);
  }
  // Reached only with a value outside the four enumerators.
  return bad("unknown action");
}

}  // namespace orvane::service
